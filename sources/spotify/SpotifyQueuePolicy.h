#pragma once

#include "core/Track.h"

#include <QList>
#include <QString>

#include <optional>

// The Spotify queue's rules: where a started queue begins, where the playing
// track lands after a move, and the end-of-track latch that tells the end of
// a track from the app's polled state.
namespace larkspin::SpotifyQueuePolicy {

// Seen playing this close to its end, the track arms the latch.
inline constexpr double armWithinSeconds = 4;
// A stop of the same track below this, while armed, is the end.
inline constexpr double stoppedAtStartSeconds = 3;
// Armed, a position further than this before the end is a seek back.
inline constexpr double seekBackSeconds = 8;
// Consecutive polls of a track outside the queue that end it.
inline constexpr int foreignPollLimit = 2;

// Only tracks whose videoID is a valid Spotify track URI, in order.
QList<Track> playableTracks(const QList<Track>& tracks);

// The start among the kept tracks: the first whose id equals that of the
// given list's track at startIndex; 0 when the index is outside the list or
// that track was not kept.
int startPosition(const QList<Track>& given, const QList<Track>& kept, int startIndex);

// The playing track's position after the track at `from` moved to `to`
// (positions after the removal).
int indexAfterMove(int from, int to, int current);

struct Latch {
    bool armed = false;
    QString uri;
    int foreignPolls = 0;

    bool operator==(const Latch&) const = default;
};

struct Observation {
    QString uri; // trimmed
    double position = 0;
    double duration = 0;
    bool playing = false;
};

enum class LatchOutcome {
    none,
    foreignTrack,   // a track outside the queue stayed for two polls
    trackEnded,     // armed, and another track (or none) came
    stoppedAtEnd,   // armed, and the same track stopped at its start
};

// One poll of the app against a queue that is not empty; `current` is the
// current track's URI (none when the index is outside the queue) and
// `inQueue` whether the polled URI is some track's. Updates the latch.
LatchOutcome observe(Latch& latch, const Observation& seen, const std::optional<QString>& current, bool inQueue);

} // namespace larkspin::SpotifyQueuePolicy
