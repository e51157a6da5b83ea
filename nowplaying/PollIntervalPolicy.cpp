/*
 * Picks the poll interval by the first rule that fits: syncing, playing with lyrics, playing,
 * paused, otherwise; a row without an optional value falls through to the next.
 */
#include "nowplaying/PollIntervalPolicy.h"

namespace larkspin::PollIntervalPolicy {

double interval(const PollRow& row, const PlayerState& state, bool lyricsActive, bool syncing)
{
    if (syncing && row.syncing) {
        return *row.syncing;
    }
    const bool playing = state.state == QLatin1String("playing");
    if (playing && lyricsActive && row.playingWithLyrics) {
        return *row.playingWithLyrics;
    }
    if (playing) {
        return row.playing;
    }
    return state.state == QLatin1String("paused") ? row.paused : row.otherwise;
}

} // namespace larkspin::PollIntervalPolicy
