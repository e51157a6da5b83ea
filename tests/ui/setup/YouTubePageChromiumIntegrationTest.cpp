// The YouTube page over the real bridge and Debian's Chromium with the
// stand-in companion extension: its connection rows follow the extension
// connecting and a tab reporting.
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "core/async/SystemClock.h"
#include "settings/SettingsStore.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/FakeMusicPermissions.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/chromium/ChromiumRoad.h"
#include "tests/ui/setup/PageFakes.h"
#include "tests/ui/setup/SetupFakes.h"
#include "ui/setup/BridgeSetupFacts.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/YouTubePage.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(YouTubePageWithChromium, TheConnectionRowsFollowTheExtension)
{
    if (const QString reason = test::ChromiumRoad::unavailableReason(); !reason.isEmpty()) {
        GTEST_SKIP() << reason.toStdString();
    }
    test::ChromiumRoad road;
    const QString installFailed = road.install();
    ASSERT_TRUE(installFailed.isEmpty()) << installFailed.toStdString();
    SystemClock clock;
    AppNotifications hub;
    const auto bridge = road.makeBridge(clock, hub);
    ASSERT_TRUE(bridge->isListening());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::FakeLoginItem login;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.json")), clock, login);
    settings.markSetupCompleted();
    QSettings defaults(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    // The page learns of the connection through these facts, so they must be given the same bridge
    // that the extension connects to.
    BridgeSetupFacts facts(bridge.get(), defaults, clock);
    if (facts.browsers().installedChromium.isEmpty()) {
        GTEST_SKIP() << "no Chromium-family browser is known to this desktop";
    }
    test::FakeMusicPermissions music;
    test::FakeOpener panes;
    test::FakeRevealer revealer;
    QStringList chromeOpened;
    // The URL callback notes the address instead of opening a browser. It holds chromeOpened by
    // reference, so that list is declared before the model and outlives it.
    SetupModel model(SetupModel::Services{settings, clock, facts, music, panes, revealer, [] { return true; },
                                          QString(), {}, {},
                                          [&](const QString& url) { chromeOpened << url; }, {}});
    test::FakeConfirmer confirmer;
    YouTubePage page(YouTubePage::Services{settings, model, confirmer, nullptr, {},
                                           QUrl(QStringLiteral("https://www.youtube.com/"))});
    model.chooseYouTubeBrowser(QStringLiteral("chrome"));
    // Nothing below calls refreshStatus by hand; the model is left to follow the bridge itself
    // until stopAutoRefresh at the end.
    model.startAutoRefresh();

    // Read before the browser is launched, so no extension can have connected yet.
    EXPECT_EQ(page.view().connectionPill.text, QStringLiteral("Waiting"));
    // No Safari roads: the extension row is the Chromium extension's.
    EXPECT_EQ(page.view().extensionPill.text, QStringLiteral("Required"));
    EXPECT_FALSE(page.view().showsBackgroundPlayback);

    if (const QString failed = road.launch(); !failed.isEmpty()) {
        GTEST_SKIP() << failed.toStdString();
    }
    const QString notConnected = road.waitUntilUp(QStringLiteral("connection shown on the page"), [&] {
        return page.view().connectionPill.text == QStringLiteral("Connected");
    });
    // A wait that ran out counts as a skip only if the browser is gone. With the browser alive,
    // the next assertion fails with the same text.
    if (!notConnected.isEmpty() && !road.isRunning()) {
        GTEST_SKIP() << notConnected.toStdString();
    }
    ASSERT_TRUE(notConnected.isEmpty()) << notConnected.toStdString();
    EXPECT_TRUE(model.chromeExtensionSeen());
    EXPECT_EQ(page.view().extensionPill.text, QStringLiteral("Added"));
    EXPECT_EQ(page.view().openYouTubeTitle, QStringLiteral("Open YouTube"));
    // The name in the hint comes from org.chromium.Chromium, although the browser chosen above was
    // "chrome".
    EXPECT_EQ(page.view().connectionHint,
              ChromeUIPolicy::connectionHint(YouTubeBrowserPolicy::displayName(QStringLiteral("org.chromium.Chromium")),
                                             true, true));
    page.openYouTube();
    // One call must give exactly one address, the home URL handed to the page's Services.
    EXPECT_EQ(chromeOpened, QStringList{QStringLiteral("https://www.youtube.com/")});
    model.stopAutoRefresh();
}

} // namespace
} // namespace larkspin
