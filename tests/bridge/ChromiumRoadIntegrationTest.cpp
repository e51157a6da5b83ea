#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/async/SystemClock.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/chromium/ChromiumRoad.h"

#include <gtest/gtest.h>

using namespace larkspin;

TEST(ChromiumRoad, RealChromiumDrivesATabThroughTheHostIntoTheBridgeAndBack)
{
    if (const QString reason = test::ChromiumRoad::unavailableReason(); !reason.isEmpty()) {
        GTEST_SKIP() << reason.toStdString();
    }
    test::ChromiumRoad road;
    const QString installFailed = road.install();
    ASSERT_TRUE(installFailed.isEmpty()) << installFailed.toStdString();

    SystemClock clock;
    const auto bridge = road.makeBridge(clock);
    ASSERT_TRUE(bridge->isListening());

    if (const QString failed = road.launch(); !failed.isEmpty()) {
        GTEST_SKIP() << failed.toStdString();
    }
    const bool admitted =
        test::waitUntil([&] { return bridge->hasChromeConnection() && bridge->lastState().has_value(); }, 45000);
    if (!admitted && !road.isRunning()) {
        GTEST_SKIP() << "Chromium ended early: " << road.output().toStdString();
    }
    ASSERT_TRUE(admitted) << road.output().toStdString();
    EXPECT_EQ(bridge->chromeBrowserBundleID(), QStringLiteral("org.chromium.Chromium"));
    EXPECT_TRUE(bridge->lastState()->title.startsWith(QStringLiteral("Road test")));
    EXPECT_FALSE(bridge->lastState()->playing);
    EXPECT_TRUE(bridge->status().connected);

    std::optional<std::optional<YouTubeCommandAck>> answer;
    bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::play, std::nullopt, std::chrono::seconds(10),
                                [&](std::optional<YouTubeCommandAck> ack) { answer = ack; });
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 15000));
    ASSERT_TRUE(answer->has_value()) << "no acknowledgement came back";
    EXPECT_TRUE((*answer)->ok);
    ASSERT_TRUE((*answer)->state);
    EXPECT_TRUE((*answer)->state->playing);
}
