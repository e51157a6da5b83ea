/*
 * Drives a HeartBridge through publish, registerAction, toggle and countToggle in one fixed
 * sequence, counting its signals with spies and collecting what it sends to the injected log sink.
 */
#include "library/HeartBridge.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(HeartBridgeTest, PublishesOnlyRealChangesAndTogglesOnlyWhenAllowed)
{
    QStringList logs;
    HeartBridge bridge([&](const QString& message, const QString& category) { logs << category + ": " + message; });
    QSignalSpy favorite(&bridge, &HeartBridge::isFavoriteChanged);
    QSignalSpy can(&bridge, &HeartBridge::canFavoriteChanged);
    bridge.publish(true, true);
    bridge.publish(true, true);
    EXPECT_EQ(favorite.size(), 1);
    EXPECT_EQ(can.size(), 1);
    bridge.publish(true, false);
    EXPECT_EQ(favorite.size(), 1);
    EXPECT_EQ(can.size(), 2);

    int runs = 0;
    bridge.toggle(); // no action yet
    bridge.registerAction([&] { ++runs; });
    bridge.toggle(); // a favourite is not possible now
    EXPECT_EQ(runs, 0);
    bridge.publish(true, true);
    bridge.toggle();
    EXPECT_EQ(runs, 1);

    // A second action replaces the first: were both kept, runs would go from 1 to 12 rather than
    // 11. The log still holds a single line afterwards, so registering again is silent.
    bridge.registerAction([&] { runs += 10; });
    bridge.toggle();
    EXPECT_EQ(runs, 11);
    EXPECT_EQ(logs, QStringList{"player: heart bridge: registered"});

    QSignalSpy tick(&bridge, &HeartBridge::tickChanged);
    bridge.countToggle();
    EXPECT_EQ(bridge.tick(), 1);
    EXPECT_EQ(tick.size(), 1);
}

} // namespace
} // namespace larkspin
