#pragma once

#include "nowplaying/YouTubeModeStatus.h"
#include "ui/chrome/PanelState.h"

namespace larkspin::GestureWindowPolicy {

// Two-finger gestures over the panel while its search pane is closed (the
// pane's lists scroll instead).
bool isGestureWindow(bool isPanelWindow, bool searchPaneOpen);

// A vertical slide over the panel sets the volume only over the player:
// the playlist and lyrics pages, the lyrics over the artwork and the search
// pane scroll instead.
bool panelAllowsVolumeSlide(PanelState::Mode mode, bool artworkLyricsOpen, bool searchPaneOpen);

// A YouTube tab answers the bridge: the extension is on, connected and has a tab.
bool youtubeTabConnected(YouTubeModeStatus status);

} // namespace larkspin::GestureWindowPolicy
