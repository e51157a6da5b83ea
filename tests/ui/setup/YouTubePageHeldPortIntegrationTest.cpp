// The YouTube page over the real bridge whose port another program holds,
// as when a second copy of the app runs from another home.
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "tests/bridge/HeldPortBridge.h"
#include "tests/ui/setup/YouTubePageRig.h"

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

    test::YouTubePageRig rig(bridge, clock);
    ASSERT_TRUE(rig.dir.isValid());
    SettingsStore& settings = rig.settings;
    SetupModel& model = rig.model;
    YouTubePage& page = rig.page;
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
