#pragma once

#include "nowplaying/RepeatModeState.h"
#include "platform/SystemNowPlaying.h"

// The repeat mode in the desktop media controls' terms, both ways.
namespace larkspin::SystemNowPlayingModesPolicy {

SystemNowPlaying::Loop loopOf(RepeatModeState mode);
RepeatModeState repeatModeOf(SystemNowPlaying::Loop loop);

} // namespace larkspin::SystemNowPlayingModesPolicy
