#pragma once

#include "core/PlayerState.h"

#include <optional>

namespace larkspin::PollIntervalPolicy {

// A source's poll row: seconds between two polls while it is selected, by
// what it shows. Each driver states its own.
struct PollRow {
    double playing = 12.0;
    double paused = 12.0;
    // Any other state word (idle, stopped, a word the rule does not know).
    double otherwise = 12.0;
    // While playing with lyrics following the song; none: lyrics change nothing.
    std::optional<double> playingWithLyrics;
    // While the source syncs an action with its player, whatever it shows.
    std::optional<double> syncing;
};

// Seconds between two polls of a source with this row, given what is shown,
// whether lyrics follow the song and whether the source is syncing an action.
// The state words are compared exactly.
double interval(const PollRow& row, const PlayerState& state, bool lyricsActive, bool syncing);

} // namespace larkspin::PollIntervalPolicy
