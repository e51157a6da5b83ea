// The setup facts made before the app's bridge exists, as on a first launch
// where the first-run card opens before the services start.
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "ui/setup/BridgeSetupFacts.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(BridgeSetupFacts, ABridgeAttachedLaterIsHeardAndTellsTheModelOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings defaults(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    ManualClock clock;
    BridgeSetupFacts facts(nullptr, defaults, clock);
    QSignalSpy links(&facts, &SetupBridge::chromeLinkChanged);
    EXPECT_FALSE(facts.facts().hasChromeConnection);

    AppNotifications hub;
    YouTubeSafariExtensionBridge bridge(clock, hub, YouTubeSafariExtensionBridge::Settings{});
    facts.attach(&bridge);
    // Stands in for the bridge's own announcement of a link change.
    const auto announceLinkChange = [&bridge] {
        emit const_cast<YouTubeBridgeState&>(bridge.published()).chromeLinkChanged();
    };
    // The model re-reads the facts now that there is a bridge to read.
    EXPECT_EQ(links.count(), 1);
    announceLinkChange();
    EXPECT_EQ(links.count(), 2);
    // The same bridge again, or none, changes nothing.
    facts.attach(&bridge);
    facts.attach(nullptr);
    EXPECT_EQ(links.count(), 2);
    announceLinkChange();
    EXPECT_EQ(links.count(), 3);
}

} // namespace
} // namespace larkspin
