#include "ui/chrome/PanelState.h"

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// The library page consumes the request when the flag changes; a request made
// while an earlier one is still pending (the page was off screen) must still
// reach it, or the click on Up Next does nothing.
TEST(PanelState, EveryUpNextRequestReachesTheListener)
{
    for (const PanelState::Mode start : {PanelState::Mode::player, PanelState::Mode::playlist}) {
        PanelState state;
        state.setMode(start);
        int requests = 0;
        QObject::connect(&state, &PanelState::upNextRequestedChanged, [&] { ++requests; });
        state.openUpNext();
        state.openUpNext();
        EXPECT_EQ(requests, 2) << int(start);
        EXPECT_TRUE(state.upNextRequested());
        EXPECT_EQ(state.mode(), PanelState::Mode::playlist);
        EXPECT_FALSE(state.isArtExpanded());
    }
}

} // namespace
