#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"

namespace larkspin::PollIntervalPolicy {

// Seconds between two polls of the selected source, given what is shown,
// whether lyrics follow the song and whether a Music action is syncing.
double interval(PlaybackSource source, const PlayerState& state, bool lyricsActive, bool musicSyncing);

} // namespace larkspin::PollIntervalPolicy
