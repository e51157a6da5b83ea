/*
 * Maps facts about permissions, apps, browsers and shortcuts to the texts, controls and main
 * button of the play and lives pages. Consent is worked out first, then combined with the attempt
 * and playback into a source page, whose capsule becomes the button unless the source plays in a
 * browser tab. Results depend on the arguments and the source profiles alone. Conditions are
 * tested in order of precedence, so moving a check can change which state wins.
 */
#include "ui/onboarding/OnboardingPlayPolicy.h"

#include "sources/profile/SourceProfile.h"

namespace larkspin::OnboardingPlayPolicy {

namespace {

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

QString capsuleTitle(Capsule capsule)
{
    switch (capsule) {
    case Capsule::moveAndReopen: return text("Move and reopen");
    case Capsule::openSafariSettings: return text("Open Safari Settings");
    case Capsule::openYouTube: return text("Open YouTube");
    case Capsule::allowAndPlay: return text("Allow and play");
    case Capsule::openSpotifyAndPlay: return text("Open Spotify and play");
    case Capsule::getSpotify: return text("Get Spotify");
    case Capsule::openAutomationSettings: return text("Open Automation settings");
    case Capsule::next: return text("Continue");
    }
    return text("Continue");
}

// Stable identifier for a capsule, separate from the wording in capsuleTitle(), which can change
// without affecting it.
QString capsuleName(Capsule capsule)
{
    switch (capsule) {
    case Capsule::moveAndReopen: return text("moveAndReopen");
    case Capsule::openSafariSettings: return text("openSafariSettings");
    case Capsule::openYouTube: return text("openYouTube");
    case Capsule::allowAndPlay: return text("allowAndPlay");
    case Capsule::openSpotifyAndPlay: return text("openSpotifyAndPlay");
    case Capsule::getSpotify: return text("getSpotify");
    case Capsule::openAutomationSettings: return text("openAutomationSettings");
    case Capsule::next: return text("next");
    }
    return text("next");
}

const std::array<YouTubeStep, 3>& allYouTubeSteps()
{
    static const std::array<YouTubeStep, 3> steps{YouTubeStep::turnOnExtension, YouTubeStep::allowOnYouTube,
                                                  YouTubeStep::playSomething};
    return steps;
}

QString chordLineName(ChordLine line)
{
    switch (line) {
    case ChordLine::proved: return text("proved");
    case ChordLine::ready: return text("ready");
    case ChordLine::unavailable: return text("unavailable");
    case ChordLine::off: return text("off");
    case ChordLine::trayOnly: return text("trayOnly");
    }
    return text("off");
}

const QStringList& offeredSources()
{
    // Built on first use and kept for the life of the process, in the order allPlaybackSources()
    // gives.
    static const QStringList sources = [] {
        QStringList offered;
        for (const PlaybackSource source : allPlaybackSources()) {
            if (profileOf(source).offeredAtFirstRun) {
                offered.append(toString(source));
            }
        }
        return offered;
    }();
    return sources;
}

bool isOffered(const QString& raw)
{
    // The comparison is case-sensitive and expects the spelling toString() produces.
    return offeredSources().contains(raw);
}

// Consent decides first; the attempt and playback matter only once control is allowed.
AppSourcePage musicPage(Consent consent, Attempt attempt, bool playing)
{
    const QString base = text("macOS asks once to let Larkspin control Music.");
    switch (consent) {
    case Consent::notAsked:
        return {base, std::nullopt, false, Capsule::allowAndPlay};
    case Consent::refused:
        return {base, text("Control was refused"), true, Capsule::openAutomationSettings};
    case Consent::allowed:
        break;
    }
    const QString allowed = text("Apple Music allowed");
    // A playing song ends the matter whatever the attempt says, so Continue shows even if nothing
    // was pressed.
    if (playing) {
        return {base, allowed, false, Capsule::next};
    }
    switch (attempt) {
    // Before a press the button plays. Afterwards it becomes Continue, and once the window has
    // passed without a song the text asks the user to pick one.
    case Attempt::none: return {base, allowed, false, Capsule::allowAndPlay};
    case Attempt::pending: return {base, allowed, false, Capsule::next};
    case Attempt::settled: return {text("Pick a song in Music. It shows up here."), allowed, false, Capsule::next};
    }
    return {base, allowed, false, Capsule::next};
}

Consent musicConsent(bool automationGranted, const std::optional<MusicAutomationStatus>& lastStatus)
{
    // A current grant outranks an older denial left in the last status.
    if (automationGranted) {
        return Consent::allowed;
    }
    // Only an explicit denial counts as refused. No status, or one of another kind, leaves the
    // question open and the asking button in place.
    if (lastStatus && lastStatus->kind == MusicAutomationStatus::Kind::denied) {
        return Consent::refused;
    }
    return Consent::notAsked;
}

AppSourcePage spotifyPage(const SpotifyInputs& in)
{
    const QString opens = in.asksBeforeControl ? text("Spotify opens, then macOS asks once.")
                                               : text("Spotify opens, then starts playing.");
    const QString running = in.asksBeforeControl ? text("macOS will ask once.") : text("Spotify is open.");
    const QString base = in.running ? running : opens;
    // Comes before consent, since nothing else can be done without the app. It uses the opening
    // text directly, whatever the running flag says.
    if (!in.installed) {
        return {opens, text("Spotify app not installed"), true, Capsule::getSpotify};
    }
    if (in.consent == Consent::refused) {
        return {base, text("Control was refused"), true, Capsule::openAutomationSettings};
    }
    if (in.consent == Consent::notAsked) {
        // The window passed and Spotify still isn't running, so the launch didn't take and the
        // text asks for another press. If it is running, the usual text stays while consent is
        // unknown.
        if (in.attempt == Attempt::settled && !in.running) {
            return {text("Open Spotify, then press this again."), std::nullopt, false, Capsule::openSpotifyAndPlay};
        }
        return {base, std::nullopt, false, Capsule::openSpotifyAndPlay};
    }
    const QString allowed = text("Spotify allowed");
    if (in.playing) {
        return {base, allowed, false, Capsule::next};
    }
    switch (in.attempt) {
    case Attempt::none: return {base, allowed, false, Capsule::openSpotifyAndPlay};
    case Attempt::pending: return {base, allowed, false, Capsule::next};
    // Unlike Music, Spotify keeps its play button after the window, so a press can try again.
    case Attempt::settled:
        return {text("Pick a song in Spotify. It shows up here."), allowed, false, Capsule::openSpotifyAndPlay};
    }
    return {base, allowed, false, Capsule::next};
}

Consent spotifyConsent(const SpotifyConsentInputs& in)
{
    // Denial is tested first, so neither a successful read nor a Spotify track can override it.
    if (in.automationDenied) {
        return Consent::refused;
    }
    // The absence of a failed read means little by itself: it counts only once a probe was
    // requested and while Spotify runs.
    if (in.probeRequested && !in.lastReadFailed && in.running) {
        return Consent::allowed;
    }
    if (in.trackSource == PlaybackSource::spotify) {
        return Consent::allowed;
    }
    return Consent::notAsked;
}

AppSourcePage withoutSettingsPanes(AppSourcePage page)
{
    // Only the button changes. A refusal keeps its warning text, but the user can continue instead
    // of being stuck.
    if (page.capsule == Capsule::openAutomationSettings) {
        page.capsule = Capsule::next;
    }
    return page;
}

Capsule youtubeCapsule(const YouTubeFacts& facts)
{
    // Tested before everything else: an app outside Applications gets this button even while a
    // song plays.
    if (!facts.inApplications) {
        return Capsule::moveAndReopen;
    }
    // A connected tab or a playing song is enough to go on, even if the extension reads as off.
    if (facts.tabConnected || facts.playing) {
        return Capsule::next;
    }
    return facts.extensionEnabled ? Capsule::openYouTube : Capsule::openSafariSettings;
}

Capsule playCapsule(std::optional<PlaybackSource> firstPick, bool showsBrowserChoice, const YouTubeFacts& facts,
                    const std::optional<AppSourcePage>& appPage)
{
    if (!firstPick) {
        return Capsule::next;
    }
    const SourceProfile& profile = profileOf(*firstPick);
    // While the browser choice is on the page, the button is Continue and the Safari facts are
    // ignored; they matter once the checklist shows.
    if (profile.playsInBrowserTab) {
        return showsBrowserChoice ? Capsule::next : youtubeCapsule(facts);
    }
    if (profile.drivesDesktopApp) {
        return appPage ? appPage->capsule : Capsule::next;
    }
    return Capsule::next;
}

bool offersLater(bool onPlayPage, Capsule capsule)
{
    // Later would only duplicate Continue, so it appears just while the button asks for something
    // else.
    return onPlayPage && capsule != Capsule::next;
}

bool playsInBrowser(std::optional<PlaybackSource> firstPick)
{
    return firstPick && profileOf(*firstPick).playsInBrowserTab;
}

bool showsBrowserChoice(std::optional<PlaybackSource> firstPick, ChromeUIPolicy::ChromeOffer offer,
                        bool safariOnSystem)
{
    // Without Safari there is no checklist to fall back on, so the choice shows whatever the
    // Chrome offer is.
    return playsInBrowser(firstPick) && (offer == ChromeUIPolicy::ChromeOffer::choice || !safariOnSystem);
}

bool offersUseChromeInstead(bool onPlayPage, std::optional<PlaybackSource> firstPick, bool chromeOfferIsSwitch,
                            bool showsBrowserChoice)
{
    // Never offered together with the browser choice, which already lets the user pick Chrome.
    return onPlayPage && playsInBrowser(firstPick) && chromeOfferIsSwitch && !showsBrowserChoice;
}

ChordLine chordLine(int pressesOnLivesPage, bool hasEffectiveChord, bool unavailable, bool desktopHasShortcuts)
{
    // A press that arrived proves the shortcut works, so it outranks the other states. One press
    // with the chord marked unavailable still gives proved.
    if (pressesOnLivesPage > 0) {
        return ChordLine::proved;
    }
    // Checked before the chord itself, as a desktop without shortcuts makes a configured chord
    // irrelevant.
    if (!desktopHasShortcuts) {
        return ChordLine::trayOnly;
    }
    if (!hasEffectiveChord) {
        return ChordLine::off;
    }
    return unavailable ? ChordLine::unavailable : ChordLine::ready;
}

QString livesSubtitle(const std::optional<QString>& chord)
{
#ifdef Q_OS_MACOS
    const QString lead = text("No window, no Dock icon. Click the note next to the clock");
#else
    // Linux desktops have no Dock. The tray icon is a note at rest and
    // level bars while a song plays: name it by whose it is.
    const QString lead = text("No window, no taskbar button. Click Larkspin\u2019s icon in the tray");
#endif
    // An empty chord is treated like none, so the sentence never ends in a dangling "or press".
    // With Ctrl+Alt+M it ends ", or press Ctrl+Alt+M from any app."
    if (!chord || chord->isEmpty()) {
        return lead + text(".");
    }
    return lead + text(", or press ") + *chord + text(" from any app.");
}

std::optional<QString> livesChord(ChordLine line, const std::optional<QString>& chord)
{
    // Keeps the subtitle from promising a shortcut that can't work. Other states pass the chord
    // through, and livesSubtitle() copes when it is empty.
    if (line == ChordLine::unavailable || line == ChordLine::trayOnly) {
        return std::nullopt;
    }
    return chord;
}

PlayControls playControls(std::optional<PlaybackSource> firstPick, bool showsBrowserChoice)
{
    if (!firstPick) {
        return PlayControls::nothing;
    }
    const SourceProfile& profile = profileOf(*firstPick);
    // Branches on the profile in the same order as playCapsule(), so the controls and the button
    // describe the same state. Keep the two in step.
    if (profile.playsInBrowserTab) {
        return showsBrowserChoice ? PlayControls::browserChoice : PlayControls::safariChecklist;
    }
    return profile.drivesDesktopApp ? PlayControls::statusLabel : PlayControls::nothing;
}

std::optional<QString> playSubtitle(std::optional<PlaybackSource> firstPick, bool showsBrowserChoice,
                                    const std::optional<AppSourcePage>& appPage, bool playing,
                                    bool safariOnSystem)
{
    // No subtitle while a song plays; the caller has to handle the empty result.
    if (playing) {
        return std::nullopt;
    }
    switch (playControls(firstPick, showsBrowserChoice)) {
    case PlayControls::browserChoice:
        // With Safari present this is a question between browsers. Without it only the Chromium
        // route remains, so the text states the steps instead.
        return safariOnSystem ? ChromeUIPolicy::setupQuestion()
                              : text("Larkspin plays YouTube through its Chromium extension, Larkspin Companion. "
                                     "Two steps.");
    case PlayControls::safariChecklist:
        return text("Larkspin plays YouTube through a Safari extension. Three steps.");
    case PlayControls::statusLabel:
        // Without a page for the source, control leaves the switch and reaches the general text
        // about finishing in Settings.
        if (appPage) {
            return appPage->subtitle;
        }
        break;
    case PlayControls::nothing: break;
    }
    return text("Finish this one under Settings, Sources, whenever you are ready.");
}

bool stageWaiting(bool onPlayPage, std::optional<PlaybackSource> firstPick, Capsule capsule, bool playing)
{
    const bool appSource = firstPick && profileOf(*firstPick).drivesDesktopApp;
    // True when an app source has nothing left to press for but no song yet. Music allowed with a
    // pending attempt gives Continue, so the stage waits; once the song plays, it stops.
    return onPlayPage && appSource && capsule == Capsule::next && !playing;
}

QString sourceGlyph(std::optional<PlaybackSource> firstPick)
{
    // Before a pick, the play page shows YouTube's symbol.
    return profileOf(firstPick.value_or(PlaybackSource::youtube)).firstRunSymbol;
}

} // namespace larkspin::OnboardingPlayPolicy
