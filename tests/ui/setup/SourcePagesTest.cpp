/*
 * Checks the settings pages for YouTube, Apple Music and Spotify at two levels. The policy tests
 * fill a plain input struct, call a function that turns it into texts, pills and flags, and
 * compare the result, mostly from tables of cases. The page tests build real page objects over
 * fakes, press the page's actions, and then read both the page and what the fakes recorded. A
 * fake's starting state is set before the page is built. Where a later change must show without an
 * action, the test calls refreshStatus() on the model or emits the fake's own signal first.
 */
#include "library/YouTubeAccountPolicy.h"
#include "tests/nowplaying/FakeSpotifyAppControl.h"
#include "tests/ui/setup/PageFakes.h"
#include "tests/ui/setup/SetupFixture.h"
#include "ui/setup/AppleMusicPage.h"
#include "ui/setup/SourcePagesPolicy.h"
#include "ui/setup/SpotifySettingsPage.h"
#include "ui/setup/YouTubePage.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace SourcePagesPolicy;
using AutomationKind = MusicAutomationStatus::Kind;

// Compared in full by both the policy table and the page test, so a change of wording in the
// policy has to be made here too.
const QString automationAskFirst = QStringLiteral(
    "When macOS asks whether Larkspin can control Music, click OK. If the prompt does not return, open System "
    "Settings -> Privacy & Security -> Automation -> Music and turn Larkspin on.");

using ChromeOfferKind = ChromeUIPolicy::ChromeOffer;

// Base inputs for the tests that start after setup; each test then changes only the fields it is
// about. The rest stays at the defaults of YouTubeInputs, and the tests lean on those: Safari
// present, sign-in available, no store listing, no Chromium extension seen. A changed default
// would alter expectations in several tests at once.
YouTubeInputs completedYouTubeSetup()
{
    YouTubeInputs in;
    in.setupCompleted = true;
    in.isAppInstalled = true;
    // A name other than Chrome shows that the texts take the browser's name from the input: the
    // subtitle further down must say "Add it to Brave".
    in.chromeBrowserName = QStringLiteral("Brave");
    return in;
}

TEST(SourcePagesPolicy, TheYouTubeCardsAndTheirPills)
{
    // Setup open, nothing ready: the setup card, also when installed elsewhere
    // with the extension on.
    YouTubeInputs in;
    YouTubeView v = youtubePage(in);
    EXPECT_FALSE(v.fullCard);
    // In the pills expected here, the first flag is true for a state that has been reached, such
    // as Enabled, Added or Connected, and the second for one that does not apply, such as Not
    // needed or Unavailable. Setup Needed, Required and Waiting have neither.
    EXPECT_EQ(v.setupPill, (Pill{QStringLiteral("Setup Needed"), false, false}));
    // The extension alone turns the pill to Ready but keeps the setup card. Adding the installed
    // app opens the full card although setupCompleted is still false, so there are two ways to it:
    // finished setup, or an enabled extension together with the installed app.
    in.safariExtensionEnabled = true;
    v = youtubePage(in);
    EXPECT_FALSE(v.fullCard) << "not installed";
    EXPECT_EQ(v.setupPill.text, QStringLiteral("Ready"));
    in.isAppInstalled = true;
    EXPECT_TRUE(youtubePage(in).fullCard);

    // Setup done, nothing ready: the full card waits.
    v = youtubePage(completedYouTubeSetup());
    EXPECT_TRUE(v.fullCard);
    EXPECT_EQ(v.extensionPill, (Pill{QStringLiteral("Required"), false, false}));
    EXPECT_EQ(v.extensionSubtitle, QStringLiteral("Enable it in Safari Settings → Extensions."));
    EXPECT_EQ(v.connectionPill, (Pill{QStringLiteral("Waiting"), false, false}));
    // With both the extension and the tab missing, the hint names the extension, because the tab
    // cannot connect without it.
    EXPECT_EQ(v.connectionHint, QStringLiteral("Enable the Safari extension first."));
    EXPECT_EQ(v.openYouTubeTitle, QStringLiteral("Open YouTube & Connect"));
    EXPECT_EQ(v.backgroundSubtitle, QStringLiteral("Lets a song start while the YouTube tab is behind another window."));

    // Chrome chosen, Safari off: not needed, and the Chrome hint and tab.
    in = completedYouTubeSetup();
    // Choosing Chrome changes the Safari pill from Required to Not needed while its subtitle
    // stays, since the Safari row is still shown and can still be enabled.
    in.choiceIsChrome = true;
    in.chromeExtensionSeen = true;
    in.chromeTabConnected = true;
    v = youtubePage(in);
    EXPECT_EQ(v.extensionPill, (Pill{QStringLiteral("Not needed"), false, true}));
    EXPECT_EQ(v.extensionSubtitle, QStringLiteral("Enable it in Safari Settings → Extensions."));
    EXPECT_TRUE(v.backgroundSubtitle.endsWith(QStringLiteral(" Safari only.")));
    EXPECT_EQ(v.connectionPill.text, QStringLiteral("Connected"));
    EXPECT_EQ(v.openYouTubeTitle, QStringLiteral("Open YouTube"));
    // Compared with the result of ChromeUIPolicy itself: this checks that the page passes on the
    // browser name, the seen flag and the connected flag, not how the hint is worded.
    EXPECT_EQ(v.connectionHint, ChromeUIPolicy::connectionHint(QStringLiteral("Brave"), true, true));
    EXPECT_EQ(v.selectedBrowser, QStringLiteral("chrome"));

    // Safari: the hint walks the steps.
    in = completedYouTubeSetup();
    // The flags add up from here on and none is cleared, so each hint has to win over the ones
    // before it: an open tab over the enabled extension, and a connection over the open tab.
    in.safariExtensionEnabled = true;
    EXPECT_EQ(youtubePage(in).extensionPill, (Pill{QStringLiteral("Enabled"), true, false}));
    EXPECT_EQ(youtubePage(in).connectionHint, QStringLiteral("Open a YouTube tab in Safari to connect."));
    in.hasYouTubeTabOpen = true;
    EXPECT_TRUE(youtubePage(in).connectionHint.startsWith(QStringLiteral("Click the Larkspin icon")));
    in.youtubeConnected = true;
    EXPECT_EQ(youtubePage(in).connectionHint, QStringLiteral("Larkspin is controlling your YouTube tab."));

    // The Chrome offer: the row or the link, never both.
    for (const auto& [offer, row, link] : {std::tuple{ChromeOfferKind::none, false, false}, std::tuple{ChromeOfferKind::offer, false, true},
                                           std::tuple{ChromeOfferKind::choice, true, false}}) {
        in = completedYouTubeSetup();
        // Inputs are rebuilt in each round so that only the offer differs. An offer gives the
        // link, a choice gives the row, and none gives neither.
        in.offer = offer;
        EXPECT_EQ(youtubePage(in).showsBrowserChoice, row) << static_cast<int>(offer);
        EXPECT_EQ(youtubePage(in).showsChromeLink, link) << static_cast<int>(offer);
    }
}

// Without Safari the page is the Chromium extension's whatever was stored:
// no browser choice, no Safari row or button, and the extension named.
TEST(SourcePagesPolicy, WithoutSafariThePageIsTheChromiumExtensions)
{
    // The fields from choiceIsChrome to setupCompleted are inputs, and those from fullCard on are
    // expected results. Inputs that are the same for all cases are set in the loop below.
    struct Case {
        const char* name;
        bool choiceIsChrome;
        ChromeOfferKind offer;
        bool seen;
        bool connected;
        bool setupCompleted;
        bool fullCard;
        Pill extension;
        Pill connection;
        bool getIt;
        QString openTitle;
        QString hint;
    };
    const Pill unavailable{QStringLiteral("Unavailable"), false, true};
    const Pill required{QStringLiteral("Required"), false, false};
    const Pill waiting{QStringLiteral("Waiting"), false, false};
    const QString install = QStringLiteral("Install a Chromium browser, such as Chromium or Chrome, to play YouTube.");
    // Without an available browser both pills read Unavailable, the open button has no title and
    // the hint asks for an install. Otherwise the extension decides: unseen, it is Required and
    // the button to get it shows; seen, it is Added and that button goes. The two cases with setup
    // still open differ in the same flag: seen gives the full card, unseen the setup card.
    const Case cases[] = {
        {"no Chromium browser", false, ChromeOfferKind::none, false, false, true, true, unavailable, unavailable, false,
         QString(), install},
        {"Safari stored, a Chromium browser offered", false, ChromeOfferKind::offer, false, false, true, true, required,
         waiting, true, QStringLiteral("Open YouTube & Connect"),
         ChromeUIPolicy::connectionHint(QStringLiteral("Brave"), false, false)},
        {"Safari stored, from the choice", false, ChromeOfferKind::choice, false, false, true, true, required, waiting,
         true, QStringLiteral("Open YouTube & Connect"),
         ChromeUIPolicy::connectionHint(QStringLiteral("Brave"), false, false)},
        {"extension seen before setup ends", false, ChromeOfferKind::offer, true, false, false, true,
         {QStringLiteral("Added"), true, false}, waiting, false, QStringLiteral("Open YouTube & Connect"),
         ChromeUIPolicy::connectionHint(QStringLiteral("Brave"), true, false)},
        {"Chrome picked, connected", true, ChromeOfferKind::choice, true, true, true, true,
         {QStringLiteral("Added"), true, false}, {QStringLiteral("Connected"), true, false}, false,
         QStringLiteral("Open YouTube"), ChromeUIPolicy::connectionHint(QStringLiteral("Brave"), true, true)},
        {"setup open, nothing seen", false, ChromeOfferKind::offer, false, false, false, false, required, waiting, true,
         QStringLiteral("Open YouTube & Connect"), ChromeUIPolicy::connectionHint(QStringLiteral("Brave"), false, false)},
    };
    for (const Case& c : cases) {
        // The browser name stays "Brave" even in the case without a Chromium browser, so it is the
        // offer kind, not an empty name, that makes the page read Unavailable.
        YouTubeInputs in = completedYouTubeSetup();
        in.setupCompleted = c.setupCompleted;
        in.safariOnSystem = false;
        // Needed for the button that gets the extension to appear at all; the check after the loop
        // leaves it off and expects no button.
        in.hasExtensionListing = true;
        in.choiceIsChrome = c.choiceIsChrome;
        in.offer = c.offer;
        in.chromeExtensionSeen = c.seen;
        in.chromeTabConnected = c.connected;
        const YouTubeView v = youtubePage(in);
        EXPECT_EQ(v.fullCard, c.fullCard) << c.name;
        EXPECT_FALSE(v.showsBrowserChoice) << c.name;
        EXPECT_FALSE(v.showsChromeLink) << c.name;
        EXPECT_FALSE(v.showsSafariActions) << c.name;
        EXPECT_FALSE(v.showsBackgroundPlayback) << c.name;
        // Holds for the cases that stored Safari as well: choiceIsChrome is false in most of them,
        // yet the selection reads chrome.
        EXPECT_EQ(v.selectedBrowser, QStringLiteral("chrome")) << c.name;
        EXPECT_EQ(v.extensionTitle, QStringLiteral("Larkspin Companion")) << c.name;
        EXPECT_TRUE(v.extensionSubtitle.startsWith(QStringLiteral("The Chromium extension"))) << c.name;
        EXPECT_EQ(v.extensionPill, c.extension) << c.name;
        EXPECT_EQ(v.connectionPill, c.connection) << c.name;
        EXPECT_EQ(v.showsGetExtension, c.getIt) << c.name;
        EXPECT_EQ(v.openYouTubeTitle, c.openTitle) << c.name;
        EXPECT_EQ(v.connectionHint, c.hint) << c.name;
        // The setup card and the full card explain the extension in the same words here, so a
        // change to one text has to reach both.
        EXPECT_EQ(v.setupSubtitle, v.extensionSubtitle) << c.name;
        EXPECT_TRUE(v.setupFooter.isEmpty()) << c.name;
        // The extension subtitle is compared only by its beginning above, so this search catches a
        // mention of Safari later in the text, where the user would be sent to a browser that is
        // not there.
        for (const QString& text : {v.extensionSubtitle, v.connectionHint, v.setupSubtitle, v.openYouTubeTitle}) {
            EXPECT_FALSE(text.contains(QStringLiteral("Safari"))) << c.name << ": " << text.toStdString();
        }
    }
    // The unseen extension and the offered browser would show the button in the table above; only
    // the listing is missing here.
    YouTubeInputs in = completedYouTubeSetup();
    in.safariOnSystem = false;
    in.offer = ChromeOfferKind::offer;
    EXPECT_EQ(youtubePage(in).extensionSubtitle,
              QStringLiteral("The Chromium extension that lets Larkspin control YouTube. Add it to Brave from the "
                             "Chrome Web Store."));
    EXPECT_FALSE(youtubePage(in).showsGetExtension) << "a build without a store listing";

    // With Safari the same inputs keep every Safari row and button.
    in = completedYouTubeSetup();
    // The listing is turned on so that the missing button below can only come from Safari being
    // present.
    in.hasExtensionListing = true;
    const YouTubeView v = youtubePage(in);
    EXPECT_TRUE(v.showsSafariActions);
    EXPECT_TRUE(v.showsBackgroundPlayback);
    EXPECT_FALSE(v.showsGetExtension);
    EXPECT_EQ(v.extensionTitle, QStringLiteral("Safari Extension"));
    EXPECT_EQ(v.selectedBrowser, QStringLiteral("safari"));
    EXPECT_EQ(v.openYouTubeTitle, QStringLiteral("Open YouTube & Connect"));
    EXPECT_TRUE(v.setupSubtitle.startsWith(QStringLiteral("First-run onboarding")));
    EXPECT_TRUE(v.setupFooter.startsWith(QStringLiteral("Tip: pin your YouTube tab in Safari")));
}

TEST(SourcePagesPolicy, WithoutAGoogleClientTheAccountRowSaysWhyInsteadOfOfferingSignIn)
{
    // The three flags are the inputs. saysWhy tells whether the subtitle must be the line that
    // explains the missing sign-in.
    struct Case {
        bool available;
        bool signedIn;
        bool signingIn;
        QString button;
        QString pill;
        bool saysWhy;
    };
    // A missing client takes away only the way in. A running sign-in can still be cancelled and a
    // kept one still signed out, so the explanation and the Unavailable pill appear only when both
    // other flags are false.
    const Case cases[] = {
        {false, false, false, QString(), QStringLiteral("Unavailable"), true},
        // A sign-in kept from another build can still be signed out.
        {false, true, false, QStringLiteral("Sign out"), QStringLiteral("Signed in"), false},
        {false, false, true, QStringLiteral("Cancel"), QStringLiteral("Signed out"), false},
        {true, false, false, QStringLiteral("Sign in"), QStringLiteral("Signed out"), false},
    };
    for (const Case& c : cases) {
        YouTubeInputs in = completedYouTubeSetup();
        in.signInAvailable = c.available;
        in.signedIn = c.signedIn;
        in.signingIn = c.signingIn;
        const YouTubeView v = youtubePage(in);
        EXPECT_EQ(v.accountButton, c.button) << c.available << c.signedIn << c.signingIn;
        EXPECT_EQ(v.accountPill.text, c.pill) << c.available << c.signedIn << c.signingIn;
        // Comparing the outcome of == with saysWhy checks both directions: the line has to be
        // there in the first case and must not be there in the others.
        EXPECT_EQ(v.accountSubtitle == YouTubeAccountPolicy::noSignInKeyLine(), c.saysWhy)
            << c.available << c.signedIn << c.signingIn;
    }
    // The loop compares the line only with itself, so this pins how it begins.
    EXPECT_TRUE(YouTubeAccountPolicy::noSignInKeyLine().startsWith(QStringLiteral("This build has no Google sign-in")));
}

TEST(SourcePagesPolicy, TheAccountRow)
{
    // Starts with the full stop because it is joined to either "Signed in" or "Signed in as" with
    // the address.
    const QString readOnly = QStringLiteral(". Read only, through the official YouTube API. Token kept in your keyring.");
    struct Case {
        bool signedIn;
        std::optional<QString> email;
        std::optional<QString> error;
        QString expected;
    };
    // The address is trimmed, and one made only of blanks counts as none, which avoids "Signed in
    // as" with nothing after it. An error is ignored while signed in. When signed out it leads the
    // text, but an empty error counts as no error and gives the general description.
    const Case cases[] = {
        {true, QStringLiteral(" ann@example.com\n"), std::nullopt, QStringLiteral("Signed in as ann@example.com") + readOnly},
        {true, QStringLiteral(" \t "), std::nullopt, QStringLiteral("Signed in") + readOnly},
        {true, std::nullopt, QStringLiteral("ignored"), QStringLiteral("Signed in") + readOnly},
        {false, std::nullopt, QStringLiteral("Could not reach Google."),
         QStringLiteral("Could not reach Google. The sign-in is kept in your keyring.")},
        {false, std::nullopt, QString(),
         QStringLiteral("Loads your playlists and search. Read only, kept in your keyring. Larkspin never posts, "
                        "likes or deletes anything.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(accountSubtitle(c.signedIn, c.email, c.error), c.expected);
    }
    YouTubeInputs in = completedYouTubeSetup();
    in.signingIn = true;
    YouTubeView v = youtubePage(in);
    EXPECT_EQ(v.accountButton, QStringLiteral("Cancel"));
    EXPECT_EQ(v.accountPill, (Pill{QStringLiteral("Signed out"), false, false}));
    EXPECT_EQ(v.accountIcon, QStringLiteral("person.crop.circle"));
    // signingIn is still true here, so this also checks precedence: once signed in, the button
    // reads Sign out, not Cancel.
    in.signedIn = true;
    v = youtubePage(in);
    EXPECT_EQ(v.accountButton, QStringLiteral("Sign out"));
    EXPECT_EQ(v.accountIcon, QStringLiteral("person.crop.circle.fill.badge.checkmark"));
    in = completedYouTubeSetup();
    EXPECT_EQ(youtubePage(in).accountButton, QStringLiteral("Sign in"));
}

TEST(SourcePagesPolicy, TheAutomationHelpFollowsTheStatusKnownBeforeAsking)
{
    // An empty expected value means that there is nothing to explain, which differs from an empty
    // text.
    struct Case {
        std::optional<MusicAutomationStatus> status;
        std::optional<QString> expected;
    };
    // An unknown status is treated like one that still needs the prompt. For unavailable the code
    // decides: -600 gives the advice to open Music first, while -1 gets the general text that
    // points to System Settings.
    const Case cases[] = {
        {std::nullopt, automationAskFirst},
        {MusicAutomationStatus{AutomationKind::needsPrompt, 0}, automationAskFirst},
        {MusicAutomationStatus{AutomationKind::granted, 0}, std::nullopt},
        {MusicAutomationStatus{AutomationKind::denied, 0},
         QStringLiteral("Open System Settings -> Privacy & Security -> Automation -> Music and allow Larkspin to "
                        "control Music.")},
        {MusicAutomationStatus{AutomationKind::unavailable, -600},
         QStringLiteral("Music is not running. Open the Music app once, then press Grant Control again.")},
        {MusicAutomationStatus{AutomationKind::unavailable, -1},
         QStringLiteral("Music automation status is unavailable. Open System Settings -> Privacy & Security -> "
                        "Automation -> Music and allow Larkspin to control Music.")},
    };
    for (const Case& c : cases) {
        // Prints -1 as the kind when there is no status, so a failing row can be told apart in the
        // output.
        EXPECT_EQ(automationHelp(c.status), c.expected)
            << (c.status ? static_cast<int>(c.status->kind) : -1) << " " << (c.status ? c.status->code : 0);
    }
}

TEST(SourcePagesPolicy, TheSpotifyLineTakesTheFirstMatch)
{
    // The reading's values are, in order: Spotify switched on, permission needed, app running, and
    // app installed. The last is optional, because it may be unknown.
    struct Case {
        SpotifyReading in;
        const char* expected;
    };
    // The order of the checks shows in the rows. The first has the other three flags set and still
    // reads Off; the next ones clear one flag at a time, so that permission, running and installed
    // each come to decide. With a different order in the policy, an early row would give a later
    // row's text.
    const Case cases[] = {
        {{false, true, true, true}, "Off. Spotify never joins the source cycle."},
        {{true, true, true, true}, "Needs permission: System Settings › Privacy › Automation."},
        {{true, false, true, true}, "Connected. Spotify is running"},
        {{true, false, false, true}, "Spotify is installed. Open it and it appears as a source."},
        {{true, false, false, false}, "Spotify app not installed. Install it and it joins automatically."},
        {{false, false, false, false}, "Off. Spotify never joins the source cycle."},
        // Not watched in this run: nothing is known of the app.
        {{true, false, false, std::nullopt}, "Have Spotify? It joins automatically."},
    };
    for (const Case& c : cases) {
        // The expected texts contain the character ›, so their bytes have to be decoded as UTF-8.
        EXPECT_EQ(spotifyStatusLine(c.in), QString::fromUtf8(c.expected));
    }
}

// Keeps the page in the derived fixture, so it is destroyed before the settings and the model it
// was built from, which belong to the base.
class AppleMusicPageTest : public test::SetupFixture {
protected:
    // Finishes setup before the model and the page are built, so the page starts with its content
    // open. Call it once per test and after setting the fakes: a second call replaces the page and
    // leaves the earlier reference dangling.
    AppleMusicPage& page()
    {
        settings->markSetupCompleted();
        makeModel();
        made = std::make_unique<AppleMusicPage>(*settings, *model);
        return *made;
    }
    std::unique_ptr<AppleMusicPage> made;
};

TEST_F(AppleMusicPageTest, GrantedAccessOpensThePaneAndAnAnswerShowsThePopover)
{
    music.access = MusicAccessStatus::authorized;
    AppleMusicPage& p = page();
    EXPECT_EQ(p.accessButton(), QStringLiteral("Manage Access"));
    EXPECT_EQ(p.accessStatus(), QStringLiteral("Granted"));
    p.handleMusicAccessAction();
    EXPECT_FALSE(p.showsAccessHelp());
    // value(0) yields an empty entry when nothing was opened, so a missing call shows up as a
    // failed comparison and not as an index out of range.
    EXPECT_EQ(opener.opened.value(0),
              QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Media"));

    music.access = MusicAccessStatus::denied;
    // Assigning to the fake notifies nobody; the model has to read the status again before the
    // button text can change.
    model->refreshStatus();
    EXPECT_EQ(p.accessButton(), QStringLiteral("Grant Access"));
    p.handleMusicAccessAction();
    EXPECT_TRUE(p.showsAccessHelp());
    EXPECT_EQ(p.helpMessage(),
              QStringLiteral("Enable Larkspin in System Settings -> Privacy & Security -> Media & Apple Music."));

    // Asked for the first time and allowed: no popover.
    p.dismissHelp();
    // accessAfterRequest is the answer the fake gives to the request. No refresh follows the
    // action, so the new button text also shows that the page picks up the answer on its own.
    music.access = MusicAccessStatus::notDetermined;
    music.accessAfterRequest = MusicAccessStatus::authorized;
    p.handleMusicAccessAction();
    // A total of one also shows that the two earlier presses, while granted and while denied, made
    // no request.
    EXPECT_EQ(music.accessRequests, 1);
    EXPECT_FALSE(p.showsAccessHelp());
    EXPECT_EQ(p.accessButton(), QStringLiteral("Manage Access"));
}

// Granted permissions are managed in the system's settings: where it has no
// panes, the granted rows offer no button; asking still does.
TEST_F(AppleMusicPageTest, WithoutSettingsPanesAGrantedRowHasNoButton)
{
    // Set together with two granted permissions, so both buttons would otherwise offer to manage
    // them. An empty text stands for no button.
    opener.panes = false;
    music.access = MusicAccessStatus::authorized;
    music.automation = {AutomationKind::granted, 0};
    AppleMusicPage& p = page();
    EXPECT_FALSE(p.offersSystemSettings());
    EXPECT_TRUE(p.accessButton().isEmpty());
    EXPECT_TRUE(p.automationButton().isEmpty());
    music.access = MusicAccessStatus::denied;
    model->refreshStatus();
    EXPECT_EQ(p.accessButton(), QStringLiteral("Grant Access"));
}

TEST_F(AppleMusicPageTest, TheControlMessageIsChosenBeforeThePromptAnswers)
{
    music.automation = {AutomationKind::needsPrompt, 0};
    music.automationAfterPrompt = MusicAutomationStatus{AutomationKind::granted, 0};
    AppleMusicPage& p = page();
    EXPECT_EQ(p.automationButton(), QStringLiteral("Grant Control"));
    // The help is picked from the status before the prompt. Here that is needsPrompt, which gives
    // the text about clicking OK; picked afterwards it would be granted, which has no help, and
    // the popover would have nothing to say.
    p.handleMusicAutomationAction();
    EXPECT_EQ(music.prompts, 1);
    EXPECT_TRUE(p.showsAutomationHelp()) << "granted at once, still explained";
    EXPECT_EQ(p.helpMessage(), automationAskFirst);
    EXPECT_EQ(p.automationButton(), QStringLiteral("Manage Control"));

    // The status is granted now, so the same action opens the settings pane, and the popover left
    // open by the first press is closed.
    p.handleMusicAutomationAction();
    EXPECT_FALSE(p.showsAutomationHelp());
    EXPECT_EQ(opener.opened.value(0),
              QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"));

    // Music not running, then the access popover's message is the same field.
    music.automation = {AutomationKind::unavailable, -600};
    // Drops the answer prepared for the first prompt, so the status stays unavailable through the
    // next press.
    music.automationAfterPrompt.reset();
    model->refreshStatus();
    EXPECT_EQ(p.automationStatus(), QStringLiteral("Open Music once, then press Grant Control"));
    p.handleMusicAutomationAction();
    EXPECT_EQ(p.helpMessage(),
              QStringLiteral("Music is not running. Open the Music app once, then press Grant Control again."));
    music.access = MusicAccessStatus::unavailable;
    p.handleMusicAccessAction();
    // Both popovers are now flagged as shown, while the message is the one set last. The access
    // action replaces the text without closing the automation popover.
    EXPECT_TRUE(p.showsAccessHelp());
    EXPECT_TRUE(p.showsAutomationHelp());
    EXPECT_EQ(p.helpMessage(), QStringLiteral("Music access status is unavailable. Open System Settings and allow "
                                              "Larkspin in Privacy & Security."));
}

TEST_F(AppleMusicPageTest, TheCardWaitsForSetupOrAReadyInstalledYouTube)
{
    makeModel();
    // Built directly, because page() would finish setup first and the closed state could not be
    // seen.
    AppleMusicPage p(*settings, *model);
    EXPECT_FALSE(p.showsContent());
    int changes = 0;
    // Connected before setup is finished so that the signal is caught. The test asks only that a
    // change is announced, not how often.
    QObject::connect(&p, &AppleMusicPage::changed, [&] { ++changes; });
    settings->markSetupCompleted();
    EXPECT_TRUE(p.showsContent());
    EXPECT_GT(changes, 0);
}

class YouTubePageTest : public test::SetupFixture {
protected:
    // Leaves setup unfinished, unlike the Apple Music fixture. The two callbacks stand in for
    // Safari: one counts requests to open its extension settings, the other records the addresses.
    // Both capture the fixture, so the page must not outlive it.
    YouTubePage& page()
    {
        makeModel();
        made = std::make_unique<YouTubePage>(YouTubePage::Services{
            *settings, *model, confirmer, &account, {[this] { ++safariExtensionOpens; },
            [this](const QUrl& url) { safariOpened << url; }}, QUrl(QStringLiteral("https://www.youtube.com/"))});
        return *made;
    }
    test::FakeConfirmer confirmer;
    test::FakeYouTubeSignIn account;
    int safariExtensionOpens = 0;
    QList<QUrl> safariOpened;
    // Declared last so that it is destroyed first, before the confirmer, the account and the list
    // that the page's services refer to.
    std::unique_ptr<YouTubePage> made;
};

TEST_F(YouTubePageTest, TheAccountButtonSignsInCancelsAndSignsOutOnlyWhenConfirmed)
{
    YouTubePage& p = page();
    int changes = 0;
    QObject::connect(&p, &YouTubePage::changed, [&] { ++changes; });
    // One action serves the whole row and acts on the current state: the first press starts a
    // sign-in, the second, while it runs, cancels it.
    p.accountAction();
    EXPECT_EQ(account.signIns, 1);
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Cancel"));
    EXPECT_GT(changes, 0);
    p.accountAction();
    EXPECT_EQ(account.cancels, 1);

    account.signedIn = true;
    account.email = QStringLiteral("ann@example.com");
    // The fields were written directly, so the test has to send the signal that a finished sign-in
    // would bring.
    emit account.changed();
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Sign out"));
    p.accountAction();
    // Stops the test here if nothing was asked, because the next line reads the first entry.
    ASSERT_EQ(confirmer.asked.size(), 1);
    EXPECT_EQ(confirmer.asked[0].actionTitle, QStringLiteral("Disconnect"));
    // Declining leaves the account signed in, and the question is used up: the action has to be
    // pressed again before there is anything to confirm.
    confirmer.answer(false);
    EXPECT_EQ(account.signOuts, 0);
    p.accountAction();
    confirmer.answer(true);
    EXPECT_EQ(account.signOuts, 1);
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Sign in"));
}

TEST_F(YouTubePageTest, WithoutAGoogleClientTheRowStartsNoSignIn)
{
    account.available = false;
    YouTubePage& p = page();
    EXPECT_EQ(p.view().accountButton, QString());
    // Calls the action although no button is offered, so the page itself must refuse and not rely
    // on the button being hidden.
    p.accountAction();
    EXPECT_EQ(account.signIns, 0);
    EXPECT_TRUE(confirmer.asked.isEmpty());
}

TEST_F(YouTubePageTest, OpenYouTubeGoesToTheBrowserThatCarriesIt)
{
    YouTubePage& p = page();
    EXPECT_EQ(p.youtubeHost(), QStringLiteral("www.youtube.com"));
    p.openYouTube();
    EXPECT_EQ(safariOpened, QList<QUrl>{QUrl(QStringLiteral("https://www.youtube.com/"))});
    EXPECT_TRUE(chromeOpened.isEmpty());
    p.openSafariExtensions();
    EXPECT_EQ(safariExtensionOpens, 1);

    // The browser has to be in the model before it is chosen, hence the refresh between the two
    // steps.
    bridge.installed.installedChromium = {QStringLiteral("com.google.Chrome")};
    model->refreshStatus();
    p.chooseBrowser(QStringLiteral("chrome"));
    EXPECT_EQ(settings->youtubeBrowserPreference(), YouTubeBrowserPreference::chrome);
    EXPECT_EQ(p.view().selectedBrowser, QStringLiteral("chrome"));
    p.openYouTube();
    EXPECT_EQ(chromeOpened, QStringList{QStringLiteral("https://www.youtube.com/")});
    // Still one entry from the first opening, so the second went to Chrome alone and not to both
    // browsers.
    EXPECT_EQ(safariOpened.size(), 1);

    p.setShowsAutoPlayHelp(true);
    EXPECT_TRUE(p.showsAutoPlayHelp());
    // Goes to Safari even though Chrome is the stored choice, which openYouTube() would follow.
    p.openYouTubeInSafari();
    EXPECT_EQ(safariOpened.size(), 2);
}

TEST(SpotifySettingsPage, TheLineFollowsTheAppAndTheSwitchesStore)
{
    // The settings file lives in a temporary directory. The directory, clock and login item are
    // declared before the store that is built from them, so they outlive it.
    QTemporaryDir dir;
    ManualClock clock;
    test::FakeLoginItem login;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.json")), clock, login);
    test::FakeSpotifyAppControl app;
    app.installed = false;
    SpotifySettingsPage page(settings, &app);
    settings.setSpotifyEnabled(false);
    EXPECT_EQ(page.statusLine(), QStringLiteral("Off. Spotify never joins the source cycle."));
    EXPECT_FALSE(page.enabled());

    int changes = 0;
    QObject::connect(&page, &SpotifySettingsPage::changed, [&] { ++changes; });
    // Calls the slot by name with the settings key as text. A wrong name or argument type would
    // fail only at run time, and the check of the store below would catch it.
    QMetaObject::invokeMethod(page.switches(), "set", Q_ARG(QString, QStringLiteral("spotifyEnabled")),
                              Q_ARG(bool, true));
    EXPECT_TRUE(settings.spotifyEnabled());
    EXPECT_TRUE(page.enabled());
    EXPECT_EQ(page.statusLine(), QStringLiteral("Spotify app not installed. Install it and it joins automatically."));
    // installed is still false, yet the line reads Connected: running is looked at before
    // installed, as in the policy table.
    app.running = true;
    emit app.stateChanged();
    EXPECT_EQ(page.statusLine(), QStringLiteral("Connected. Spotify is running"));
    // At least one change from the switch and one from the app; more are allowed.
    EXPECT_GE(changes, 2);

    // Reads the current value and flips it, so the check does not depend on the default.
    const bool silent = settings.spotifyBackgroundLaunchEnabled();
    QMetaObject::invokeMethod(page.switches(), "set", Q_ARG(QString, QStringLiteral("spotifyBackgroundLaunchEnabled")),
                              Q_ARG(bool, !silent));
    EXPECT_EQ(settings.spotifyBackgroundLaunchEnabled(), !silent);

    // Without a controller the line still answers.
    SpotifySettingsPage unwatched(settings, nullptr);
    // Spotify was switched on above; otherwise this would read Off, since the switch is looked at
    // first. Without an app object, installed stays unknown, which matches the last row of the
    // policy table.
    EXPECT_EQ(unwatched.statusLine(), QStringLiteral("Have Spotify? It joins automatically."));
}

} // namespace
} // namespace larkspin
