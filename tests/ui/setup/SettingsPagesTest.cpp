/*
 * Drives the page objects behind the settings window directly, calling what a button would call
 * and reading back the texts and flags a view would bind to. The fixture supplies settings, model,
 * services and fakes that count calls or record what was opened; makeView or makeModel has to run
 * before a page is built from them. Actions go from the page through the confirmer or a service,
 * and slow work ends only when the test moves the clock. Status changes made on a fake reach the
 * pages after the model is refreshed.
 */
#include "tests/ui/setup/PagesFixture.h"

#include "platform/standin/StandinUpdateFramework.h"
#include "ui/setup/GeneralPage.h"
#include "ui/setup/HelpPage.h"
#include "ui/setup/SetupSectionPolicy.h"
#include "ui/setup/ShortcutsPages.h"
#include "ui/shortcuts/ShortcutRowModel.h"
#include "ui/setup/SurfacePages.h"
#include "ui/shortcuts/ShortcutRecordingController.h"

#include <QSignalSpy>
#include <QUrlQuery>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// GoogleTest builds a new fixture object for each test, so a service flag or answer changed in one
// does not carry over to the next.
class SettingsPagesTest : public test::PagesFixture {};

// Follows one clear through its states: question, refusal, question, run, result. The service is
// called only after a yes, and the run stays open until the clock moves, which lets the test look
// at the page in between.
TEST_F(SettingsPagesTest, ClearingAsksFirstRunsOnceAndReportsItsEnd)
{
    makeView();
    GeneralPage page(*settings, *model, *view, services, confirmer);
    // Kept from the untouched page, so the later checks can ask for a return to the same line
    // without repeating its wording.
    const QString standing = page.cacheSubtitle();

    page.clearCacheFolderTapped();
    ASSERT_EQ(confirmer.asked.size(), 1);
    EXPECT_EQ(confirmer.asked[0].message, QStringLiteral("Clear cache folder?"));
    EXPECT_EQ(confirmer.asked[0].actionTitle, QStringLiteral("Clear Cache & Favourites"));
    confirmer.answer(false);
    // A refusal leaves no trace: no run, no busy state and no changed line.
    EXPECT_EQ(clears, 0);
    EXPECT_FALSE(page.isClearingCache());
    EXPECT_EQ(page.cacheSubtitle(), standing);

    page.clearCacheFolderTapped();
    confirmer.answer(true);
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(page.isClearingCache());
    EXPECT_EQ(page.clearButtonTitle(), QStringLiteral("Clearing…"));
    // A second press while it runs does nothing, not even ask.
    page.clearCacheFolderTapped();
    // Two questions, one refused and one accepted; a third would mean the press during the run had
    // got through.
    EXPECT_EQ(confirmer.asked.size(), 2);

    clock.advance(1s);
    EXPECT_FALSE(page.isClearingCache());
    EXPECT_EQ(page.cacheSubtitle(), QStringLiteral("Cache and favourites cleared."));
    EXPECT_EQ(page.clearButtonTitle(), QStringLiteral("Clear"));

    // The next run clears the old line first; a failure has its own line.
    clearAnswer = tl::unexpected(Error{QStringLiteral("remove_failed"), QStringLiteral("x")});
    page.clearCacheFolderTapped();
    confirmer.answer(true);
    // Checked before the clock moves, while the second run is still open, so the success line of
    // the first run cannot be read as the result of this one.
    EXPECT_EQ(page.cacheSubtitle(), standing);
    clock.advance(1s);
    EXPECT_EQ(page.cacheSubtitle(), QStringLiteral("Failed to clear cache folder."));

    // Another page takes the line away.
    settings->markSetupCompleted();
    // Nothing is called on the page itself here; it learns of the change through the view it was
    // built with.
    view->selectSection(QStringLiteral("Help"));
    EXPECT_EQ(page.cacheSubtitle(), standing);
}

// The page asks and does not quit by itself; the quit count moves only with the answer.
TEST_F(SettingsPagesTest, QuitsOnlyWhenTheQuestionIsAnsweredYes)
{
    makeView();
    GeneralPage page(*settings, *model, *view, services, confirmer);
    page.confirmQuit();
    ASSERT_EQ(confirmer.asked.size(), 1);
    EXPECT_EQ(confirmer.asked[0].message, QStringLiteral("Quit Larkspin?"));
    EXPECT_EQ(confirmer.asked[0].detail, QStringLiteral("Do you really want to quit Larkspin?"));
    EXPECT_EQ(confirmer.asked[0].actionTitle, QStringLiteral("Quit"));
    confirmer.answer(false);
    EXPECT_EQ(quits, 0);
    // Asking again after a no shows that the refusal is not remembered.
    page.confirmQuit();
    confirmer.answer(true);
    EXPECT_EQ(quits, 1);
}

// The page holds no update state the test could set, so the news has to come in through the
// updater and show up in the page's texts.
TEST_F(SettingsPagesTest, UpdateRowsFollowTheUpdaterAndThePlayerButtonOpensThePanel)
{
    makeView();
    GeneralPage page(*settings, *model, *view, services, confirmer);
    EXPECT_FALSE(page.updateAvailable());
    EXPECT_EQ(page.automaticUpdatesSubtitle(), QStringLiteral("Larkspin 1.4 is up to date"));

    QSignalSpy changed(&page, &GeneralPage::changed);
    updater.found(QStringLiteral("2.0 (120)"));
    // At least one signal is enough, as one find may touch several values and the number of
    // signals is no part of the rule.
    EXPECT_GE(changed.size(), 1);
    EXPECT_TRUE(page.updateAvailable());
    EXPECT_EQ(page.updateTitle(), QStringLiteral("Larkspin 2.0 is available"));
    // The missing subtitle of the policy, std::nullopt, reaches the view as an empty string.
    EXPECT_TRUE(page.automaticUpdatesSubtitle().isEmpty());
    page.checkForUpdates();
    EXPECT_EQ(updater.checks(), 1);

    page.showMiniPlayer();
    EXPECT_EQ(panelLaunches, 1);
}

TEST_F(SettingsPagesTest, ThisSystemsUpdaterOffersNoAutomaticUpdatesAndNoClaimOfTheNewest)
{
    makeView();
    // The controller opens pages through this object when a check is made, so it is declared first
    // and destroyed last.
    test::FakeUrlOpener opener;
    // No framework here: a check only opens the feed's page.
    UpdaterController standin(std::make_unique<StandinUpdateFramework>(), opener,
                              {QStringLiteral("https://example.org/releases"), QStringLiteral("key")});
    // The same fakes as in the fixture except for the updater. The callbacks are left empty and
    // the remaining fields keep their defaults, with which the page offers neither crash reports
    // nor usage counts.
    SettingsPageServices here{standin, urls, hotKeys, announcer, haptics, {}, {}, {}, {}};
    GeneralPage page(*settings, *model, *view, here, confirmer);
    // Checking by hand and automatic updates are separate offers: this updater refuses the second
    // and still allows the first.
    EXPECT_FALSE(page.offersAutomaticUpdates());
    EXPECT_FALSE(page.offersCrashReports());
    EXPECT_FALSE(page.offersUsageCounts());
    EXPECT_TRUE(page.canCheckForUpdates());
    EXPECT_EQ(page.automaticUpdatesSubtitle(),
              QStringLiteral("This is Larkspin 1.4. Check for Updates opens the page with the newest version."));
    page.checkForUpdates();
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/releases"))});
}

TEST_F(SettingsPagesTest, PagesWaitForSetupOrAReadyYouTube)
{
    // Readiness opens the pages only for an installed app, so without this the later step would
    // fail for the wrong reason.
    installed = true;
    makeView();
    GeneralPage general(*settings, *model, *view, services, confirmer);
    SurfacePages surfaces(*settings, *model);
    ShortcutsPages shortcuts(*settings, *model, services, clock);
    EXPECT_FALSE(general.showsContent());
    EXPECT_FALSE(surfaces.showsContent());
    EXPECT_FALSE(shortcuts.showsTrackpad());

    // Changing the fake bridge alone does nothing; the model reads it on refreshStatus, and the
    // pages answer from the model.
    bridge.current.status.extensionEnabled = true;
    model->refreshStatus();
    EXPECT_TRUE(general.showsContent());
    EXPECT_TRUE(surfaces.showsContent());
    EXPECT_TRUE(shortcuts.showsTrackpad());

    // Readiness is taken away again before setup is marked complete, so completion alone must keep
    // the pages open.
    bridge.current.status.extensionEnabled = false;
    model->refreshStatus();
    settings->markSetupCompleted();
    EXPECT_TRUE(general.showsContent());
    EXPECT_TRUE(shortcuts.showsTrackpad());
}

// Neither page keeps a copy of where the song shows. Both switches read and write
// nowPlayingDisplay, one of them inverted, so they can never both be on or both off.
TEST_F(SettingsPagesTest, TheNotchAndMenuBarSwitchesMirrorOneSetting)
{
    makeModel();
    SurfacePages pages(*settings, *model);
    ASSERT_EQ(settings->nowPlayingDisplay(), NowPlayingDisplay::menuBar);
    EXPECT_FALSE(pages.songInNotch());
    EXPECT_TRUE(pages.songInMenuBar());
    EXPECT_FALSE(pages.notchFooter().isEmpty());
    EXPECT_TRUE(pages.menuBarFooter().isEmpty());
    EXPECT_EQ(pages.previewNotchWidth(), 150);

    // Starting from menuBar, each write flips the setting: notch, menuBar, notch, menuBar. A
    // setter that did nothing would therefore be caught in any row.
    const struct {
        bool viaNotch;
        bool value;
        NowPlayingDisplay expected;
    } writes[] = {
        {true, true, NowPlayingDisplay::notch},     {true, false, NowPlayingDisplay::menuBar},
        {false, false, NowPlayingDisplay::notch},   {false, true, NowPlayingDisplay::menuBar},
    };
    for (const auto& w : writes) {
        if (w.viaNotch) {
            pages.setSongInNotch(w.value);
        } else {
            pages.setSongInMenuBar(w.value);
        }
        EXPECT_EQ(settings->nowPlayingDisplay(), w.expected) << w.viaNotch << w.value;
        EXPECT_EQ(pages.songInNotch(), w.expected == NowPlayingDisplay::notch);
        EXPECT_EQ(pages.songInMenuBar(), w.expected == NowPlayingDisplay::menuBar);
        // A page explains itself only while its own place does not have the song, so one footer is
        // empty exactly when its switch is on.
        EXPECT_EQ(pages.notchFooter().isEmpty(), pages.songInNotch());
        EXPECT_EQ(pages.menuBarFooter().isEmpty(), pages.songInMenuBar());
    }

    pages.setSongInNotch(true);
    settings->setShowNotchLyrics(true);
    settings->setShowNotchArtwork(false);
    // The preview follows settings changed elsewhere, not only through the page's own setters.
    // Lyrics double the bar height of 22 to 44, and the spoken text leaves out the artwork that
    // was turned off.
    EXPECT_EQ(pages.previewNotchWidth(), 236);
    EXPECT_EQ(pages.previewNotchHeight(), 44);
    EXPECT_EQ(pages.previewAccessibleText(), QStringLiteral("Preview: the song shows in the notch with the lyrics."));
}

// The setter takes the style as text, the form in which a segment hands it over, and the footer
// changes with it.
TEST_F(SettingsPagesTest, ArtistStyleTakesOnlyItsSegmentsAndNamesItsSample)
{
    makeModel();
    SurfacePages pages(*settings, *model);
    pages.setArtistStyle(QStringLiteral("title"));
    EXPECT_EQ(pages.artistFooter(), QStringLiteral("The title on its own."));
    // The order matters for the last check, which relies on titleArtist being the style set last.
    for (const char* style : {"artistTitle", "titleArtist"}) {
        pages.setArtistStyle(QString::fromLatin1(style));
        EXPECT_EQ(pages.artistStyle(), QString::fromLatin1(style));
        EXPECT_TRUE(pages.artistFooter().startsWith(QStringLiteral("Shows as: "))) << style;
    }
    // The names are matched with their case, so "Title" is not "title" and the setting still holds
    // titleArtist from the loop.
    pages.setArtistStyle(QStringLiteral("Title"));
    EXPECT_EQ(settings->menuBarTextStyle(), MenuBarTextStyle::titleArtist);
}

TEST_F(SettingsPagesTest, RestoreEndsARecordingClearsNotesAndBringsBackTheDefaults)
{
    makeModel();
    ShortcutsPages pages(*settings, *model, services, clock);
    ASSERT_EQ(pages.rows().size(), 13);
    EXPECT_FALSE(pages.restoreEnabled());

    // A switched-off shortcut counts as a change from the defaults even though no chord was
    // altered.
    settings->shortcuts().setShortcutEnabled(false, HotKeyAction::shuffle);
    EXPECT_TRUE(pages.restoreEnabled());
    pages.recording().start(HotKeyAction::playPause, *settings);
    pages.recording().setNote(HotKeyAction::next, QStringLiteral("Taken"));
    // Without a recording under way, the check after the restore would pass and prove nothing.
    ASSERT_TRUE(pages.recording().recordingAction());

    pages.restoreDefaults();
    EXPECT_FALSE(pages.recording().recordingAction());
    EXPECT_TRUE(pages.recording().notes().isEmpty());
    EXPECT_FALSE(pages.restoreEnabled());
    EXPECT_TRUE(settings->disabledShortcuts().isEmpty());
    // The restore has to reach the hot keys too: shuffle has a chord again, not just a cleared
    // entry in the settings.
    EXPECT_TRUE(hotKeys.effectiveChord(HotKeyAction::shuffle).has_value());
}

TEST_F(SettingsPagesTest, LeavingThePageEndsARecordingAndSubtitlesFollowTheSwitchedOffShortcut)
{
    makeModel();
    ShortcutsPages pages(*settings, *model, services, clock);
    pages.recording().start(HotKeyAction::quickSearch, *settings);
    pages.pageLeft();
    EXPECT_FALSE(pages.recording().recordingAction());

    // Read before the shortcut is switched off, so the sentence below is known to come from that
    // change.
    EXPECT_FALSE(pages.quickSearchSubtitle().contains(QStringLiteral("switched off")));
    const bool searchOn = settings->quickSearchEnabled();
    settings->shortcuts().setShortcutEnabled(false, HotKeyAction::quickSearch);
    EXPECT_TRUE(pages.quickSearchSubtitle().startsWith(QStringLiteral("The Quick Search shortcut is switched off")));
    // Each subtitle looks at its own shortcut, so switching off Quick Search leaves the
    // recognition row alone.
    EXPECT_FALSE(pages.recognitionSubtitle().contains(QStringLiteral("switched off")));
    // The pill's own switch keeps its value.
    EXPECT_EQ(settings->quickSearchEnabled(), searchOn);
}

TEST_F(SettingsPagesTest, WithoutASongMatcherTheRecognitionRowSaysSoAndOffersNoSwitch)
{
    makeModel();
    ShortcutsPages offered(*settings, *model, services, clock);
    EXPECT_TRUE(offered.offersRecognition());
    // Changed before the second page is built; the first page above shows the offer with the
    // fixture's own flag.
    services.songRecognition = false;
    ShortcutsPages pages(*settings, *model, services, clock);
    EXPECT_FALSE(pages.offersRecognition());
    EXPECT_EQ(pages.recognitionSubtitle(), QStringLiteral("Song recognition is not available on this system."));
    // A missing matcher outranks a switched-off shortcut, since telling the user to switch it on
    // would not help here.
    settings->shortcuts().setShortcutEnabled(false, HotKeyAction::recogniseSong);
    EXPECT_EQ(pages.recognitionSubtitle(), QStringLiteral("Song recognition is not available on this system."));
}

TEST_F(SettingsPagesTest, ShortcutsThisDesktopDoesNotOfferHaveNoRowAndTheirGroupGoesWhenEmpty)
{
    makeModel();
    // The list comes from the same policy that leaves sections out, so a shortcut goes together
    // with the page it belongs to. It is set before the page builds its rows.
    hotKeys.setNotOffered(SetupSectionPolicy::shortcutsWithoutAPage(SetupSectionPolicy::unfilledOnThisSystem()));
    ShortcutsPages pages(*settings, *model, services, clock);
    QStringList shown;
    for (const ShortcutRowModel* row : pages.rows())
        shown << row->actionName();
    // Two of the 13 shortcuts are not offered, which leaves 11.
    EXPECT_EQ(shown.size(), 11);
    EXPECT_FALSE(shown.contains(toString(HotKeyAction::toggleNowPlayingDisplay)));
    EXPECT_FALSE(shown.contains(toString(HotKeyAction::toggleDesktopLyrics)));
    // Desktop lyrics stood alone in the middle group.
    const QVariantList groups = pages.groups();
    // The full list has groups of 6, 1 and 6. The middle one loses its single row and is dropped,
    // so index 1 now holds the last group, which begins with playPause.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].toList().size() + groups[1].toList().size(), 11);
    EXPECT_EQ(qvariant_cast<ShortcutRowModel*>(groups[1].toList().value(0))->actionName(), toString(HotKeyAction::playPause));
}

TEST_F(SettingsPagesTest, HelpOpensTheWebsiteTheMailAndTheGuide)
{
    makeModel();
    int replays = 0;
    // The full version is for the page, the short one for the mail. The empty QVariant stands for
    // a build that is not known and comes out as "Unknown" in the mail's last line; the callback
    // replays the setup guide.
    HelpPage page(*model, services, {QStringLiteral("1.4 (87)"), QStringLiteral("1.4"), QVariant(), [&] { ++replays; }});
    EXPECT_EQ(page.versionSubtitle(), QStringLiteral("Larkspin 1.4 (87)"));
    EXPECT_EQ(page.supportAddress(), QStringLiteral("help@example.org"));

    page.openSupportGuide();
    page.openPrivacyPolicy();
    page.openAcknowledgements();
    page.openFeedbackEmail();
    // The list keeps the order of the calls above, and the checks below index into it, so its size
    // has to be right first.
    ASSERT_EQ(urls.opened.size(), 4);
    EXPECT_EQ(urls.opened[0], QUrl(QStringLiteral("https://example.org/support")));
    EXPECT_EQ(urls.opened[1], QUrl(QStringLiteral("https://example.org/privacy")));
    EXPECT_EQ(urls.opened[2], QUrl(QStringLiteral("https://example.org/acknowledgements")));
    EXPECT_EQ(urls.opened[3].scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(QUrlQuery(urls.opened[3])
                    .queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .endsWith(QStringLiteral("App version: 1.4 (Unknown)")));

    page.viewSetupGuide();
    EXPECT_EQ(replays, 1);
    page.checkForUpdates();
    EXPECT_EQ(updater.checks(), 1);
}

TEST_F(SettingsPagesTest, EveryRecheckProbesTheBridgeItself)
{
    makeModel();
    HelpPage page(*model, services, {});
    model->refreshStatus();
    // The refresh before this gives a starting count, so only what the two rechecks add is
    // measured.
    const int refreshesBefore = bridge.extensionRefreshes;
    page.recheckYouTubeSetup();
    page.recheckYouTubeSetup();
    // The clock does not move between the two calls, so a result kept from the first would leave
    // this at 1.
    EXPECT_EQ(bridge.probes, 2);
    EXPECT_GE(bridge.extensionRefreshes, refreshesBefore + 2);
}

TEST_F(SettingsPagesTest, MusicAccessShowsHelpOnlyWhenThereIsSomethingToSay)
{
    makeModel();
    HelpPage page(*model, services, {});
    music.access = MusicAccessStatus::denied;
    page.handleMusicAccessAction();
    EXPECT_TRUE(page.showMusicAccessHelpPopover());
    EXPECT_FALSE(page.musicAccessHelpMessage().isEmpty());

    // The help from the denied case is still showing, so this step also proves that a granted
    // request takes it away.
    music.access = MusicAccessStatus::notDetermined;
    music.accessAfterRequest = MusicAccessStatus::authorized;
    page.handleMusicAccessAction();
    EXPECT_FALSE(page.showMusicAccessHelpPopover());

    // The model has to read the access again before the action can treat it as granted.
    model->refreshStatus();
    page.handleMusicAccessAction();
    EXPECT_FALSE(page.showMusicAccessHelpPopover());
    EXPECT_FALSE(opener.opened.isEmpty());
}

} // namespace
} // namespace larkspin
