/*
 * Pins the gesture rules as plain functions of their arguments, with no window or delegate needed:
 * which window takes gestures, when a slide may change the volume, and which bridge statuses count
 * as a connected tab.
 */
#include "app/shell/GestureWindowPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;

TEST(GestureWindowPolicy, OnlyThePanelWithItsSearchPaneClosedTakesGestures)
{
    EXPECT_TRUE(GestureWindowPolicy::isGestureWindow(true, false));
    EXPECT_FALSE(GestureWindowPolicy::isGestureWindow(true, true));
    EXPECT_FALSE(GestureWindowPolicy::isGestureWindow(false, false));
}

// The first row is the one allowed case; each later row changes a single input from it, so a
// failure points at the input that was ignored.
TEST(GestureWindowPolicy, VolumeSlidesOnlyOverThePlayerItself)
{
    using Mode = PanelState::Mode;
    const struct {
        Mode mode;
        bool artworkLyrics, searchPane, allowed;
    } cases[] = {
        {Mode::player, false, false, true},
        {Mode::playlist, false, false, false},
        {Mode::lyrics, false, false, false},
        {Mode::player, true, false, false},
        {Mode::player, false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GestureWindowPolicy::panelAllowsVolumeSlide(c.mode, c.artworkLyrics, c.searchPane), c.allowed)
            << int(c.mode) << c.artworkLyrics << c.searchPane;
    }
}

// Connected does not mean playing: a tab with no video, blocked autoplay, muting or suspension
// still counts, since the bridge got as far as a tab.
TEST(GestureWindowPolicy, ATabIsConnectedOnceTheBridgeReachesOne)
{
    using S = YouTubeModeStatus;
    const struct {
        S status;
        bool connected;
    } cases[] = {
        {S::ok, true},
        {S::extensionDisabled, false},
        {S::notConnected, false},
        {S::noTab, false},
        {S::noVideo, true},
        {S::autoplayBlocked, true},
        {S::mutedByPolicy, true},
        {S::tabSuspended, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GestureWindowPolicy::youtubeTabConnected(c.status), c.connected) << toString(c.status).toStdString();
}
