// The application's one gesture service over the real panel: what the
// delegate's callbacks answer.
#include "app/shell/AppDelegate.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "settings/SettingsStore.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "tests/support/RealTimeWait.h"
#include "tests/ui/chrome/TouchpadWheel.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/PanelState.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelTransport.h"

#include <gtest/gtest.h>

namespace larkspin::test {

namespace {

using namespace std::chrono_literals;

// Sends touchpad wheel events to the real panel window and reads the outcome from the player's
// swipe ticks, the volume and the log.
class GestureWiringView : public DelegateWithFakes {
protected:
    // The source is set before the panel shows, and the window is fetched only after events have
    // settled.
    FloatingPanel& openPanel()
    {
        delegate->settingsStore().setPlaybackSource(PlaybackSource::localFiles);
        delegate->panel().showPanel();
        settle();
        FloatingPanel* panel = delegate->panel().window();
        EXPECT_TRUE(panel);
        return *panel;
    }

    // Counts steps in either direction and volume slides alike, since their log lines share this
    // prefix.
    int swipeLines() const
    {
        return int(std::count_if(logLines.begin(), logLines.end(),
                                 [](const QString& l) { return l.startsWith(u"trackpad swipe: "_qs); }));
    }

    TouchpadWheel wheel;
};

TEST_F(GestureWiringView, ASwipeOverThePanelStepsItsPlayerUnlessSwitchedOffOrTheSearchPaneIsOpen)
{
    FloatingPanel& panel = openPanel();
    MiniPlayerModel* player = delegate->playerModel();
    ASSERT_TRUE(player);

    // The two movements add up to 40 + 30 = 70, the dx that the log line below must report.
    wheel.swipe(panel, {{40, 0}, {30, 0}});
    EXPECT_EQ(player->transport().swipeNextTick(), 1);
    EXPECT_TRUE(logLines.contains(u"trackpad swipe: next dx=70 dy=0"_qs));

    clock.advance(1s);
    delegate->panelState().setSearchPaneOpen(true);
    wheel.swipe(panel, {{-40, 0}, {-30, 0}});
    // The pane is closed before gestures are switched off, so each of the two refused swipes has
    // just one reason to be refused.
    delegate->panelState().setSearchPaneOpen(false);
    clock.advance(1s);
    delegate->settingsStore().setTrackpadGesturesEnabled(false);
    wheel.swipe(panel, {{-40, 0}, {-30, 0}});
    EXPECT_EQ(player->transport().swipePrevTick(), 0);
    // Still the one line from the first swipe: the refused ones neither step the player nor log.
    EXPECT_EQ(swipeLines(), 1);

    // The same movement now counts, which shows that the refusals came from the pane and the
    // setting and not from the swipe being too short.
    delegate->settingsStore().setTrackpadGesturesEnabled(true);
    wheel.swipe(panel, {{-40, 0}, {-30, 0}});
    EXPECT_EQ(player->transport().swipePrevTick(), 1);
}

TEST_F(GestureWiringView, AVerticalSlideSetsTheChosenSourcesVolumeOnlyOverThePlayer)
{
    FloatingPanel& panel = openPanel();
    PlaybackExtrasController& extras = delegate->playbackExtras();
    const double before = extras.volume();

    // The same slide is sent on both pages, so the mode alone accounts for the different outcome.
    delegate->panelState().setMode(PanelState::Mode::lyrics);
    wheel.swipe(panel, {{0, 16}, {0, 16}});
    EXPECT_DOUBLE_EQ(extras.volume(), before) << "the lyrics page scrolls instead";

    delegate->panelState().setMode(PanelState::Mode::player);
    wheel.swipe(panel, {{0, 16}, {0, 16}});
    // The slide totals 16 + 16 = 32, and 160 stands for the whole range, so the volume drops by
    // 0.2: from 0.5 to 0.3, while from 0.1 it stops at 0. The tolerance absorbs floating-point
    // rounding.
    EXPECT_NEAR(extras.volume(), std::clamp(before - 32.0 / 160, 0.0, 1.0), 1e-9);
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(),
                            [](const QString& l) { return l.startsWith(u"trackpad swipe: volume "_qs); }));
}

} // namespace

} // namespace larkspin::test
