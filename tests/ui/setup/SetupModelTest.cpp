/*
 * Drives a whole SetupModel over the fixture's fakes and checks when it reads the bridge, when it
 * announces a change and what it then reports. Facts flow one way: a test sets fields on the
 * fakes, a refresh copies them into the model, and the getters show the result. A refresh comes
 * from making the model, from refreshStatus(), from a tick, or from a bridge signal while auto
 * refresh runs. Time moves only through the manual clock, so the limits are exact and no test
 * waits.
 */
#include "tests/ui/setup/SetupFixture.h"

#include "platform/standin/StandinMusicPermissions.h"
#include "platform/standin/StandinSystemSettingsOpener.h"

#include <QSignalSpy>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::SetupFixture;

class SetupModelTest : public SetupFixture {};

TEST_F(SetupModelTest, RefreshThatChangesNothingEmitsNothingAndTicksOnlyWhileOpen)
{
    SetupModel& m = makeModel();
    // The spy is attached after the model is made, so the first refresh is not among its counts.
    QSignalSpy changed(&m, &SetupModel::changed);
    m.refreshStatus();
    EXPECT_EQ(changed.count(), 0);

    m.startAutoRefresh();
    // Read after the start, so a refresh made by startAutoRefresh() itself cannot pass for a tick.
    const int readsAtStart = bridge.browserReads;
    clock.advance(1200ms);
    EXPECT_GT(bridge.browserReads, readsAtStart) << "a tick refreshes";
    EXPECT_EQ(changed.count(), 0) << "nothing changed, nothing announced";

    // A change is announced once.
    bridge.current.chromeTabReporting = true;
    clock.advance(1200ms);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(m.chromeTabConnected());
    clock.advance(1200ms);
    EXPECT_EQ(changed.count(), 1);

    m.stopAutoRefresh();
    const int readsAtStop = bridge.browserReads;
    // Far longer than the 1,200 ms that brought a tick before, so a timer still running would show
    // up in the count.
    clock.advance(10s);
    EXPECT_EQ(bridge.browserReads, readsAtStop);
}

// Making the model does the first read of both, at time 0. The loop ends at 4 s, the next refresh
// comes at 5.001 s and the last timed one at 8.001 s. The extension state is thus past its 5 s
// limit at the second point, and the probe past its 8 s limit only at the third.
TEST_F(SetupModelTest, CostlyBridgeCallsAreRateLimited)
{
    bridge.current.status.extensionEnabled = true;
    SetupModel& m = makeModel();
    EXPECT_EQ(bridge.extensionRefreshes, 1);
    EXPECT_EQ(bridge.probes, 1);
    for (int i = 0; i < 4; ++i) {
        clock.advance(1s);
        m.refreshStatus();
    }
    EXPECT_EQ(bridge.extensionRefreshes, 1) << "within 5 s the extension state is read once";
    EXPECT_EQ(bridge.probes, 1);
    clock.advance(1001ms);
    m.refreshStatus();
    EXPECT_EQ(bridge.extensionRefreshes, 2);
    EXPECT_EQ(bridge.probes, 1);
    clock.advance(3s);
    m.refreshStatus();
    EXPECT_EQ(bridge.probes, 2) << "the probe runs again after 8 s";

    // The recheck clears the memos.
    m.clearBridgeMemos();
    m.refreshStatus();
    // Only 3 s have passed since the second read, so without the clearing the count would stay at
    // 2.
    EXPECT_EQ(bridge.extensionRefreshes, 3);
}

// The fresh state comes from Chrome and no Safari tab reports. The model therefore counts as
// connected, while onboarding, which follows the Safari link, still asks for website access.
TEST_F(SetupModelTest, ConnectionAndOnboardingFollowTheBridge)
{
    bridge.current.status.extensionEnabled = true;
    bridge.probeAnswer = true;
    bridge.tabOpenAnswer = true;
    // Stamped before the model is made, so the age below counts from the same moment: live at
    // 34,999 ms, gone at 35,000.
    bridge.current.lastStateUpdatedAtMs = clock.nowMs();
    bridge.current.lastStateFromChrome = true;
    bridge.current.safariTabReporting = false;
    SetupModel& m = makeModel();
    EXPECT_TRUE(m.youtubeConnected());
    EXPECT_EQ(m.youtubeOnboardingState().phase, YouTubeOnboardingPhase::allowWebsites);
    EXPECT_TRUE(m.youtubeOnboardingState().websiteAccessLikelyNeeded);

    clock.advance(34'999ms);
    m.refreshStatus();
    EXPECT_TRUE(m.youtubeConnected());
    clock.advance(1ms);
    m.refreshStatus();
    EXPECT_FALSE(m.youtubeConnected());

    // The model asks through a callback that reads this field, so changing it and refreshing is
    // enough; no new model is needed.
    installed = false;
    m.refreshStatus();
    EXPECT_EQ(m.youtubeOnboardingState().phase, YouTubeOnboardingPhase::installToApplications);
}

TEST_F(SetupModelTest, TheseSystemsStandInsAnswerUnavailableAndNeverPrompt)
{
    StandinMusicPermissions standin;
    music.access = standin.musicAccessStatus();
    music.accessAfterRequest = standin.requestMusicAccess();
    music.automation = standin.automationStatus();
    SetupModel& m = makeModel();
    EXPECT_FALSE(m.musicAccessGranted());
    EXPECT_EQ(m.musicAccessStatusText(), QStringLiteral("Not granted"));
    EXPECT_FALSE(m.musicAutomationGranted());
    EXPECT_EQ(m.musicAutomationStatusText(), QStringLiteral("Music control status unavailable"));
    EXPECT_TRUE(m.requestMusicAccess().startsWith(QStringLiteral("Music access status is unavailable")));
    EXPECT_EQ(music.accessRequests, 0) << "only an undetermined status asks";

    // No pane opens: every address is tried, then the general one.
    m.openMusicPrivacySettings();
    ASSERT_EQ(opener.opened.size(), 4);
    EXPECT_EQ(opener.opened.last(), QStringLiteral("x-apple.systempreferences:com.apple.preference"));
    StandinSystemSettingsOpener standinOpener;
    EXPECT_FALSE(standinOpener.open(QUrl(opener.opened.first())));

    // Emptied so that the next count covers the second attempt alone.
    opener.opened.clear();
    opener.answersYesTo = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Media");
    m.openMusicPrivacySettings();
    EXPECT_EQ(opener.opened.size(), 1) << "the first pane that opens ends the attempt";

    m.revealLarkspinInFinder();
    EXPECT_EQ(revealer.revealed, QStringList{QStringLiteral("/opt/larkspin/larkspin")});

    // One call reaches both the permissions object and the callback given to the model, so each is
    // counted.
    m.requestAutomationPermissionPrompt();
    EXPECT_EQ(music.prompts, 1);
    EXPECT_EQ(automationRequests, 1);
}

// With no Chromium browser found, the choice is dropped: the stored preference stays automatic and
// nothing is announced. Once Brave is found, the same call stores chrome, and the offer becomes a
// choice.
TEST_F(SetupModelTest, ChoosingChromeNeedsAChromiumBrowser)
{
    SetupModel& m = makeModel();
    EXPECT_EQ(m.youtubeChromeOffer(), ChromeUIPolicy::ChromeOffer::none);
    QSignalSpy changed(&m, &SetupModel::changed);
    m.chooseYouTubeBrowser(QStringLiteral("chrome"));
    EXPECT_EQ(settings->youtubeBrowserPreference(), YouTubeBrowserPreference::automatic);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m.useChromeLabel(), QStringLiteral("Use Chrome instead"));

    bridge.installed.installedChromium = {QStringLiteral("com.brave.Browser")};
    m.refreshStatus();
    EXPECT_EQ(m.youtubeChromeOffer(), ChromeUIPolicy::ChromeOffer::offer);
    EXPECT_EQ(m.useChromeLabel(), QStringLiteral("Use Brave instead"));
    m.chooseYouTubeBrowser(QStringLiteral("chrome"));
    EXPECT_EQ(settings->youtubeBrowserPreference(), YouTubeBrowserPreference::chrome);
    EXPECT_EQ(m.youtubeChromeOffer(), ChromeUIPolicy::ChromeOffer::choice);
    // A lower bound, since both the refresh and the choice may announce a change.
    EXPECT_GE(changed.count(), 1);
}

TEST_F(SetupModelTest, ChromeLinkChangesRefreshOnlyWhileTheWindowIsOpen)
{
    SetupModel& m = makeModel();
    bridge.current.chromeTabReporting = true;
    emit bridge.chromeLinkChanged();
    EXPECT_FALSE(m.chromeTabConnected());
    m.startAutoRefresh();
    // Starting may already have picked up the true value. Going back to false and refreshing makes
    // sure that the final true can come only from the signal, as the clock never moves.
    bridge.current.chromeTabReporting = false;
    m.refreshStatus();
    bridge.current.chromeTabReporting = true;
    emit bridge.chromeLinkChanged();
    EXPECT_TRUE(m.chromeTabConnected());
}

// A setter that stayed quiet for an equal value would give one signal here, and the second request
// for the same page would go unnoticed.
TEST_F(SetupModelTest, EveryStartRequestIsAnnouncedEvenTheSameOne)
{
    SetupModel& m = makeModel();
    QSignalSpy requests(&m, &SetupModel::startSectionPreferenceChanged);
    m.setStartSectionPreference(SetupStartSection::youtubePage);
    m.setStartSectionPreference(SetupStartSection::youtubePage);
    EXPECT_EQ(requests.count(), 2);
}

} // namespace
} // namespace larkspin
