/*
 * Turns plain readings of the browsers, the accounts and the macOS permissions into the finished
 * texts, pills and flags that the source pages show. Nothing is stored between calls. youtubePage
 * does the largest share: it asks the same small predicates which browser plays YouTube, whether
 * one can, and whether the link is in trouble, so the parts of one view rest on the same answers.
 * Several functions test their conditions in order and the first match decides the text, so moving
 * a test changes which message wins.
 */
#include "ui/setup/SourcePagesPolicy.h"

#include "library/YouTubeAccountPolicy.h"
#include "ui/setup/SetupSectionPolicy.h"

namespace larkspin::SourcePagesPolicy {

namespace {

// Without Safari every road is the Chromium one, whatever was stored.
bool playsInChromium(const YouTubeInputs& in)
{
    return in.choiceIsChrome || !in.safariOnSystem;
}

// Without Safari and without a Chromium browser nothing can play YouTube.
bool noBrowser(const YouTubeInputs& in)
{
    return !in.safariOnSystem && in.offer == ChromeUIPolicy::ChromeOffer::none;
}

} // namespace

// Safari's extension counts whichever browser is chosen, but the Chromium one counts only when
// YouTube plays there. With Safari present and chosen, a seen Chromium extension alone is not
// enough. A connected tab is not required.
bool youtubeReady(const YouTubeInputs& in)
{
    return in.safariExtensionEnabled || (playsInChromium(in) && in.chromeExtensionSeen);
}

namespace {

// No browser can link while the bridge cannot listen: that goes first.
std::optional<QString> linkTrouble(const YouTubeInputs& in)
{
    // An empty reason counts as no trouble, so it cannot blank out the hint or the setup subtitle.
    if (in.browserLinkTrouble && !in.browserLinkTrouble->isEmpty()) {
        return in.browserLinkTrouble;
    }
    return std::nullopt;
}

} // namespace

QString youtubeConnectionHint(const YouTubeInputs& in)
{
    if (const auto trouble = linkTrouble(in)) {
        return *trouble;
    }
    // Must come before the Chromium test: without Safari that test is true as well, and the hint
    // would be about a browser that is not there.
    if (noBrowser(in)) {
        return QStringLiteral("Install a Chromium browser, such as Chromium or Chrome, to play YouTube.");
    }
    if (playsInChromium(in)) {
        return ChromeUIPolicy::connectionHint(in.chromeBrowserName, in.chromeExtensionSeen, in.chromeTabConnected);
    }
    return SetupSectionPolicy::safariConnectionHint(in.youtubeConnected, in.safariExtensionEnabled,
                                                    in.hasYouTubeTabOpen);
}

// Being signed in wins over an old error. A missing or blank address falls back to plain "Signed
// in", so an email of two spaces reads "Signed in. Read only, ...".
QString accountSubtitle(bool signedIn, const std::optional<QString>& email, const std::optional<QString>& authError)
{
    if (signedIn) {
        const QString address = email.value_or(QString()).trimmed();
        const QString who = address.isEmpty() ? QStringLiteral("Signed in") : QStringLiteral("Signed in as ") + address;
        return who + QStringLiteral(". Read only, through the official YouTube API. Token kept in your keyring.");
    }
    if (authError && !authError->isEmpty()) {
        // The added sentence starts with a space and no full stop, so the error text has to bring
        // its own punctuation.
        return *authError + QStringLiteral(" The sign-in is kept in your keyring.");
    }
    return QStringLiteral(
        "Loads your playlists and search. Read only, kept in your keyring. Larkspin never posts, likes or deletes "
        "anything.");
}

namespace {

// The extension row: Safari's where Safari is, else the Chromium one's.
void extensionRow(const YouTubeInputs& in, YouTubeView& v)
{
    if (in.safariOnSystem) {
        v.extensionTitle = QStringLiteral("Safari Extension");
        v.extensionSubtitle = in.safariExtensionEnabled ? QStringLiteral("Enabled in Safari.")
                                                        : QStringLiteral("Enable it in Safari Settings → Extensions.");
        // Pill values are text, ready, neutral. With Chromium chosen, a disabled Safari extension
        // is neutral instead of required; an enabled one still shows as enabled.
        if (in.choiceIsChrome && !in.safariExtensionEnabled) {
            v.extensionPill = {QStringLiteral("Not needed"), false, true};
        } else if (in.safariExtensionEnabled) {
            v.extensionPill = {QStringLiteral("Enabled"), true, false};
        } else {
            v.extensionPill = {QStringLiteral("Required"), false, false};
        }
    } else {
        v.extensionTitle = QStringLiteral("Larkspin Companion");
        // Tested before noBrowser, so an extension that has reported itself shows as added even
        // when the offer is none.
        if (in.chromeExtensionSeen) {
            v.extensionSubtitle = QStringLiteral("The Chromium extension that lets Larkspin control YouTube. Added to ")
                                  + in.chromeBrowserName + QStringLiteral(".");
            v.extensionPill = {QStringLiteral("Added"), true, false};
        } else if (noBrowser(in)) {
            v.extensionSubtitle = QStringLiteral(
                "The Chromium extension that lets Larkspin control YouTube. It needs a Chromium browser.");
            v.extensionPill = {QStringLiteral("Unavailable"), false, true};
        } else {
            v.extensionSubtitle = QStringLiteral("The Chromium extension that lets Larkspin control YouTube. Add it to ")
                                  + in.chromeBrowserName + QStringLiteral(" from the Chrome Web Store.");
            v.extensionPill = {QStringLiteral("Required"), false, false};
            // The one place this flag is set: the store button needs a usable Chromium browser, no
            // Safari, an extension not yet seen and a listing in the build.
            v.showsGetExtension = in.hasExtensionListing;
        }
    }
}

} // namespace

YouTubeView youtubePage(const YouTubeInputs& in)
{
    using Offer = ChromeUIPolicy::ChromeOffer;
    const bool ready = youtubeReady(in);
    YouTubeView v;
    // Once setup is completed the full card stays, even if the extension later goes away. Before
    // that it takes both a ready extension and an installed app.
    v.fullCard = in.setupCompleted || (ready && in.isAppInstalled);
    const bool chrome = playsInChromium(in);
    const bool safari = in.safariOnSystem;
    // The choice and the link below test different values of the same offer, so at most one of
    // them shows.
    v.showsBrowserChoice = v.fullCard && safari && in.offer == Offer::choice;
    v.showsChromeLink = v.fullCard && safari && in.offer == Offer::offer;
    // Follows the browser that really plays: without Safari this is "chrome" even when the stored
    // choice is Safari.
    v.selectedBrowser = chrome ? QStringLiteral("chrome") : QStringLiteral("safari");
    v.showsSafariActions = safari;
    // Has to run before the setup subtitle is chosen, because without Safari that subtitle is a
    // copy of the extension's.
    extensionRow(in, v);
    // Reads the link of the browser in use alone: with Chromium in use, a fresh youtubeConnected
    // does not make the page say connected.
    const bool connected = chrome ? in.chromeTabConnected : in.youtubeConnected;
    v.connectionHint = youtubeConnectionHint(in);
    if (connected) {
        v.connectionPill = {QStringLiteral("Connected"), true, false};
    } else if (noBrowser(in)) {
        v.connectionPill = {QStringLiteral("Unavailable"), false, true};
    } else {
        v.connectionPill = {QStringLiteral("Waiting"), false, false};
    }
    if (!noBrowser(in)) {
        v.openYouTubeTitle = connected ? QStringLiteral("Open YouTube") : QStringLiteral("Open YouTube & Connect");
    }
    v.showsBackgroundPlayback = safari;
    if (safari) {
        v.backgroundSubtitle = QStringLiteral("Lets a song start while the YouTube tab is behind another window.");
        if (in.choiceIsChrome) {
            v.backgroundSubtitle += QStringLiteral(" Safari only.");
        }
        v.setupSubtitle = QStringLiteral("First-run onboarding only appears before setup completes. "
                                         "Use Safari Extensions here if YouTube needs attention again.");
        v.setupFooter = QStringLiteral(
            "Tip: pin your YouTube tab in Safari (right-click the tab, then Pin Tab). Pinned tabs aren't suspended, "
            "so Larkspin keeps detecting the song and controls stay instant in the background.");
    } else {
        v.setupSubtitle = v.extensionSubtitle;
    }
    // Comes after both branches above so that the trouble replaces whichever subtitle they set.
    if (const auto trouble = linkTrouble(in)) {
        v.setupSubtitle = *trouble;
    }
    // Setup is about the extension, not the tab: the pill can say "Ready" while the connection
    // pill still says "Waiting".
    v.setupPill = ready ? Pill{QStringLiteral("Ready"), true, false} : Pill{QStringLiteral("Setup Needed"), false, false};
    v.accountIcon = in.signedIn ? QStringLiteral("person.crop.circle.fill.badge.checkmark")
                                : QStringLiteral("person.crop.circle");
    // All three must be false. An account that is already signed in keeps its "Sign out" button
    // even if the build has no client ID, and a sign-in under way keeps "Cancel".
    const bool noSignIn = !in.signInAvailable && !in.signedIn && !in.signingIn;
    v.accountSubtitle = noSignIn ? YouTubeAccountPolicy::noSignInKeyLine()
                                 : accountSubtitle(in.signedIn, in.signedInEmail, in.authError);
    if (in.signedIn) {
        v.accountPill = {QStringLiteral("Signed in"), true, false};
    } else if (noSignIn) {
        v.accountPill = {QStringLiteral("Unavailable"), false, true};
    } else {
        v.accountPill = {QStringLiteral("Signed out"), false, false};
    }
    // While signing in, the pill above still says "Signed out"; the "Cancel" button is what tells
    // the two states apart.
    if (in.signedIn) {
        v.accountButton = QStringLiteral("Sign out");
    } else if (in.signingIn) {
        v.accountButton = QStringLiteral("Cancel");
    } else if (!noSignIn) {
        v.accountButton = QStringLiteral("Sign in");
    }
    return v;
}

std::optional<QString> automationHelp(const std::optional<MusicAutomationStatus>& lastStatus)
{
    using Kind = MusicAutomationStatus::Kind;
    // A status never probed is treated like one that still needs the prompt. The empty case must
    // leave here, since the switch below dereferences the status.
    if (!lastStatus || lastStatus->kind == Kind::needsPrompt) {
        return QStringLiteral("When macOS asks whether Larkspin can control Music, click OK. If the prompt does not "
                              "return, open System Settings -> Privacy & Security -> Automation -> Music and turn "
                              "Larkspin on.");
    }
    switch (lastStatus->kind) {
    case Kind::granted:
        return std::nullopt;
    case Kind::denied:
        return QStringLiteral(
            "Open System Settings -> Privacy & Security -> Automation -> Music and allow Larkspin to control Music.");
    // needsPrompt has already returned above and is listed just to complete the switch; an
    // unavailable status goes on to the code test.
    case Kind::needsPrompt:
    case Kind::unavailable:
        break;
    }
    // This one code gets its own advice, because opening Music and trying again is the remedy;
    // other codes get the general sentence.
    if (lastStatus->code == -600) {
        return QStringLiteral("Music is not running. Open the Music app once, then press Grant Control again.");
    }
    return QStringLiteral("Music automation status is unavailable. Open System Settings -> Privacy & Security -> "
                          "Automation -> Music and allow Larkspin to control Music.");
}

// canOpenSystemSettings matters only after the grant: without it, an ungranted permission still
// offers its button, and a granted one gives an empty title.
QString accessButtonTitle(bool granted, bool canOpenSystemSettings)
{
    if (!granted) {
        return QStringLiteral("Grant Access");
    }
    return canOpenSystemSettings ? QStringLiteral("Manage Access") : QString();
}

QString automationButtonTitle(bool granted, bool canOpenSystemSettings)
{
    if (!granted) {
        return QStringLiteral("Grant Control");
    }
    return canOpenSystemSettings ? QStringLiteral("Manage Control") : QString();
}

QString musicNotInstalledHeader()
{
    return QStringLiteral("Not available on this system");
}

QString musicNotInstalledLine()
{
    return QStringLiteral("Apple Music is not available on this system: it needs the Music app, which is not "
                          "installed.");
}

// The order ranks the messages: a refused permission shows even while Spotify runs, and a running
// Spotify counts as connected whatever the installed reading says.
QString spotifyStatusLine(const SpotifyReading& in)
{
    if (!in.enabled) {
        return QStringLiteral("Off. Spotify never joins the source cycle.");
    }
    if (in.automationDenied) {
        return QStringLiteral("Needs permission: System Settings › Privacy › Automation.");
    }
    if (in.running) {
        return QStringLiteral("Connected. Spotify is running");
    }
    // This tests whether the reading exists, not its value: no reading asks the question, true and
    // false are told apart below.
    if (!in.installed) {
        return QStringLiteral("Have Spotify? It joins automatically.");
    }
    if (*in.installed) {
        return QStringLiteral("Spotify is installed. Open it and it appears as a source.");
    }
    // The switch stays live: the app is looked for all along, and an install
    // made later joins with the source already on.
    return QStringLiteral("Spotify app not installed. Install it and it joins automatically.");
}

} // namespace larkspin::SourcePagesPolicy
