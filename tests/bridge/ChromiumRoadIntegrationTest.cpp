/*
 * Drives a real Chromium with the extension and native host against a bridge in the test process.
 * The fixture installs the road and opens the bridge before a test starts the browser through
 * launchUntil, which separates a browser that cannot run here from one that runs but never
 * reports. One test sends a command and waits for its acknowledgement; the other stops and
 * restarts the browser while the same bridge stays up.
 */
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "core/async/SystemClock.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/chromium/ChromiumRoad.h"

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// The real road, installed, with a bridge on its port; skipped without Chromium.
class ChromiumRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString reason = test::ChromiumRoad::unavailableReason(); !reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        const QString installFailed = road.install();
        ASSERT_TRUE(installFailed.isEmpty()) << installFailed.toStdString();
        bridge = road.makeBridge(clock, hub);
        ASSERT_TRUE(bridge->isListening());
    }

    // Starts the browser and waits until `ready`; false also when the
    // browser could not run here (the test is then marked skipped).
    bool launchUntil(const std::function<bool()>& ready)
    {
        // GTEST_SKIP returns from the function it stands in without a value, so it cannot be used
        // in this bool helper. The reason goes into `skipped`, and the test must look at that
        // before asserting the result.
        if (const QString failed = road.launch(); !failed.isEmpty()) {
            skipped = failed;
            return false;
        }
        const QString failed = road.waitUntilUp(QStringLiteral("report through the host"), ready);
        if (failed.isEmpty()) {
            return true;
        }
        // Only a browser that has gone counts as a reason to skip. If it still runs but never
        // became ready, `skipped` stays empty and the caller's assertion fails.
        if (!road.isRunning()) {
            skipped = failed;
        }
        return false;
    }

    test::ChromiumRoad road;
    SystemClock clock;
    AppNotifications hub;
    // Declared after the clock and the hub it was made with, so it is destroyed before them.
    std::unique_ptr<YouTubeSafariExtensionBridge> bridge;
    QString skipped;
};

} // namespace

TEST_F(ChromiumRoadTest, RealChromiumDrivesATabThroughTheHostIntoTheBridgeAndBack)
{
    const bool admitted = launchUntil([&] { return bridge->hasChromeConnection() && bridge->lastState().has_value(); });
    if (!skipped.isEmpty()) {
        GTEST_SKIP() << skipped.toStdString();
    }
    ASSERT_TRUE(admitted) << road.output().toStdString();
    EXPECT_EQ(bridge->chromeBrowserBundleID(), QStringLiteral("org.chromium.Chromium"));
    EXPECT_TRUE(bridge->lastState()->title.startsWith(QStringLiteral("Road test")));
    EXPECT_FALSE(bridge->lastState()->playing);
    EXPECT_TRUE(bridge->status().connected);

    // The outer optional tells whether the callback has run, the inner one whether it brought an
    // acknowledgement.
    std::optional<std::optional<YouTubeCommandAck>> answer;
    bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::play, std::nullopt, std::chrono::seconds(10),
                                [&](std::optional<YouTubeCommandAck> ack) { answer = ack; });
    // Waits longer than the command's own 10 seconds, leaving time for the callback to report that
    // no acknowledgement came.
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 15000));
    ASSERT_TRUE(answer->has_value()) << "no acknowledgement came back";
    EXPECT_TRUE((*answer)->ok);
    ASSERT_TRUE((*answer)->state);
    EXPECT_TRUE((*answer)->state->playing);
}

TEST_F(ChromiumRoadTest, ARestartedChromiumReportsItsTabToTheBridgeThatStayedUp)
{
    // The restarted page starts its sequence numbers again at 1 under the
    // same tab id; its later time stamps must still be followed.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "after the restart");
        // The bridge keeps its last state across the restart, so having a state proves nothing in
        // the second round. Only a later time stamp than this one shows that the new browser
        // reported.
        const qint64 before = bridge->lastState() ? bridge->lastState()->updatedAtMs : 0;
        const bool reporting = launchUntil([&] {
            return bridge->chromeTabReporting() && bridge->lastState() && bridge->lastState()->updatedAtMs > before;
        });
        if (!skipped.isEmpty()) {
            GTEST_SKIP() << skipped.toStdString();
        }
        ASSERT_TRUE(reporting) << road.output().toStdString() << bridge->recentEvents().join('\n').toStdString();
        road.stop();
        // The old connection must be gone before the next round, or it could be taken for the
        // restarted browser's.
        ASSERT_TRUE(test::waitUntil([&] { return !bridge->hasChromeConnection(); }, 15000));
    }
}
