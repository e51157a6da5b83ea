// The app's bridge on a system without Safari, as the app builds it: the
// stand-in answers every Safari request "unavailable", which the log says
// once for the whole run, and the YouTube page offers no Safari road. Where
// Safari is, the roads reach it through the bridge.
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "tests/support/FakeSafariExtensionMessenger.h"
#include "tests/support/FreePort.h"
#include "tests/ui/setup/YouTubePageRig.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

TEST(YouTubePageWithoutSafari, ManyMaintenancePassesLogOneUnavailableLineAndThePageOffersNoSafari)
{
    ManualClock clock;
    AppNotifications hub;
    QStringList lines;
    YouTubeSafariExtensionBridge::Settings bridgeSettings;
    bridgeSettings.port = test::freeLoopbackPort();
    bridgeSettings.log = [&lines](const QString& line) { lines << line; };
    YouTubeSafariExtensionBridge bridge(clock, hub, bridgeSettings);
    bridge.start();
    ASSERT_TRUE(bridge.isListening());
    ASSERT_FALSE(bridge.safariOnSystem());

    const SafariRoads roads = BridgeSetupFacts::safariRoads(&bridge);
    EXPECT_FALSE(roads.openExtensions || roads.openPage) << "no Safari road on this system";
    test::YouTubePageRig rig(bridge, clock, roads);
    ASSERT_TRUE(rig.dir.isValid());

    // Ten minutes of upkeep, with the settings window refreshing and the
    // player asking for state, probing and sending a command now and then.
    for (int pass = 0; pass < 150; ++pass) {
        rig.model.refreshStatus();
        if (pass % 10 == 0) {
            bridge.requestState();
            auto probe = bridge.probeReady(400ms);
            bridge.sendCommand(YouTubeBridgeCommandName::pause);
        }
        clock.advance(4s);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(lines.filter(QStringLiteral("unavailable")).size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("spctl|codesign|pluginkit|registration repair|"
                                                               "extensionEnabled=|bundle=")))
                    .isEmpty())
        << "nothing of the Safari extension's registration runs";

    const SourcePagesPolicy::YouTubeView shown = rig.page.view();
    EXPECT_FALSE(shown.showsBrowserChoice);
    EXPECT_FALSE(shown.showsSafariActions);
    EXPECT_FALSE(shown.showsBackgroundPlayback);
    EXPECT_FALSE(shown.extensionTitle.contains(QStringLiteral("Safari"))) << shown.extensionTitle.toStdString();
    EXPECT_TRUE(bridge.diagnostics().extensionVersion.isEmpty());
}

} // namespace
} // namespace larkspin

namespace larkspin {
namespace {

TEST(YouTubePageWithSafari, TheRoadsReachSafariThroughTheBridgeAndStopWithIt)
{
    ManualClock clock;
    AppNotifications hub;
    test::FakeSafariExtensionMessenger safari;
    YouTubeSafariExtensionBridge::Settings bridgeSettings;
    bridgeSettings.port = 1; // never listened on
    bridgeSettings.safari = &safari;
    auto bridge = std::make_unique<YouTubeSafariExtensionBridge>(clock, hub, bridgeSettings);
    const SafariRoads roads = BridgeSetupFacts::safariRoads(bridge.get());
    ASSERT_TRUE(roads.onSystem());
    const QUrl home(QStringLiteral("https://www.youtube.com/"));
    roads.openPage(home);
    EXPECT_EQ(safari.openedPages, QList<QUrl>{home});
    roads.openExtensions();
    EXPECT_EQ(safari.preferenceRequests, QStringList{YouTubeSafariExtensionBridge::safariExtensionIdentifier()});

    bridge.reset();
    roads.openPage(home);
    roads.openExtensions();
    EXPECT_EQ(safari.openedPages.size(), 1) << "a road outliving the bridge does nothing";
    EXPECT_EQ(safari.preferenceRequests.size(), 1);
}

} // namespace
} // namespace larkspin
