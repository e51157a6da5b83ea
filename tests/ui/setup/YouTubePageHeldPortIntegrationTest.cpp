// The YouTube page over the real bridge whose port another program holds,
// as when a second copy of the app runs from another home.
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "settings/SettingsStore.h"
#include "tests/bridge/HeldPortBridge.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/FakeMusicPermissions.h"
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

using namespace std::chrono_literals;

TEST(YouTubePageWithAHeldPort, TheConnectionRowSaysAnotherProgramHoldsTheLinkUntilItLetsGo)
{
    test::HeldPortBridge held;
    ASSERT_TRUE(held.held) << "port " << held.port << " was taken meanwhile";
    YouTubeSafariExtensionBridge& bridge = *held.bridge;
    ManualClock& clock = held.clock;
    bridge.start();
    ASSERT_FALSE(bridge.isListening());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::FakeLoginItem login;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.json")), clock, login);
    QSettings defaults(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    BridgeSetupFacts facts(&bridge, defaults, clock);
    test::FakeMusicPermissions music;
    test::FakeOpener panes;
    test::FakeRevealer revealer;
    SetupModel model(SetupModel::Services{settings, clock, facts, music, panes, revealer, [] { return true; },
                                          QString(), {}, {}, {}, {}});
    test::FakeConfirmer confirmer;
    YouTubePage page(YouTubePage::Services{settings, model, confirmer, nullptr, {},
                                           QUrl(QStringLiteral("https://www.youtube.com/"))});
    // The refresh's tab scan waits on the clock.
    const auto refresh = [&] {
        model.refreshStatus();
        clock.advance(2s);
    };

    // Before setup is done and after, whichever card the page shows.
    for (const bool completed : {false, true}) {
        settings.setSetupCompleted(completed);
        refresh();
        const SourcePagesPolicy::YouTubeView shown = page.view();
        EXPECT_EQ(shown.fullCard ? shown.connectionHint : shown.setupSubtitle, held.inUseText())
            << "setup completed " << completed;
    }

    if (!held.release()) {
        GTEST_SKIP() << "another program took port " << held.port << " as soon as it was freed";
    }
    ASSERT_TRUE(bridge.isListening());
    refresh();
    EXPECT_NE(page.view().connectionHint, held.inUseText());
    EXPECT_FALSE(page.view().connectionHint.isEmpty());
}

} // namespace
} // namespace larkspin
