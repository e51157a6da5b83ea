/*
 * Answers, from the values passed in alone, when the panel takes swipes, when it takes a volume
 * slide and when a YouTube tab counts as connected.
 */
#include "app/shell/GestureWindowPolicy.h"

namespace larkspin::GestureWindowPolicy {

bool isGestureWindow(bool isPanelWindow, bool searchPaneOpen)
{
    return isPanelWindow && !searchPaneOpen;
}

bool panelAllowsVolumeSlide(PanelState::Mode mode, bool artworkLyricsOpen, bool searchPaneOpen)
{
    return mode == PanelState::Mode::player && !artworkLyricsOpen && !searchPaneOpen;
}

bool youtubeTabConnected(YouTubeModeStatus status)
{
    // The unconnected statuses are listed, so a newly added status counts as connected unless it
    // is added here.
    return status != YouTubeModeStatus::extensionDisabled && status != YouTubeModeStatus::notConnected
           && status != YouTubeModeStatus::noTab;
}

} // namespace larkspin::GestureWindowPolicy
