/*
 * Filters tracks, works out queue positions and tells from successive polls when the playing track
 * has ended. The functions keep no state of their own: observe works on the caller's Latch, which
 * is armed near the end of a track and then waits for a change of track or a stop. An armed latch
 * is cleared when it reports an end or sees a seek back.
 */
#include "sources/spotify/SpotifyQueuePolicy.h"

#include "sources/spotify/SpotifyAppPolicy.h"

namespace larkspin::SpotifyQueuePolicy {

QList<Track> playableTracks(const QList<Track>& tracks)
{
    QList<Track> kept;
    for (const Track& track : tracks) {
        if (SpotifyAppPolicy::isValidTrackURI(track.videoID)) {
            kept << track;
        }
    }
    return kept;
}

int startPosition(const QList<Track>& given, const QList<Track>& kept, int startIndex)
{
    if (startIndex < 0 || startIndex >= given.size()) {
        return 0;
    }
    // Matched by id because filtering shifts positions: with the middle one of three tracks
    // dropped, startIndex 2 becomes 1.
    const QString& id = given[startIndex].id;
    for (int i = 0; i < kept.size(); ++i) {
        if (kept[i].id == id) {
            return i;
        }
    }
    return 0;
}

int indexAfterMove(int from, int to, int current)
{
    if (from == current) {
        return to;
    }
    // The track left from before the current one and landed at or after it: from 0 to 3 with
    // current 2 gives 1. The next case mirrors this.
    if (from < current && to >= current) {
        return current - 1;
    }
    if (from > current && to <= current) {
        return current + 1;
    }
    return current;
}

LatchOutcome observe(Latch& latch, const Observation& seen, const std::optional<QString>& current, bool inQueue)
{
    if (!latch.armed) {
        if (!seen.uri.isEmpty() && !inQueue) {
            ++latch.foreignPolls;
            return latch.foreignPolls >= foreignPollLimit ? LatchOutcome::foreignTrack : LatchOutcome::none;
        }
        // A poll of a queued track or of none restarts the count, so only foreign polls in a row
        // add up.
        latch.foreignPolls = 0;
        // With a duration of 200 seconds, the current track arms the latch from position 196 on,
        // and only while playing.
        if (current && *current == seen.uri && seen.playing && seen.duration > 0
            && seen.position >= seen.duration - armWithinSeconds) {
            latch.armed = true;
            latch.uri = seen.uri;
        }
        return LatchOutcome::none;
    }
    if (seen.uri != latch.uri) {
        // Cleared before the outcome is returned, so one end is not reported twice.
        latch = {};
        return LatchOutcome::trackEnded;
    }
    if (!seen.playing && seen.position < stoppedAtStartSeconds) {
        latch = {};
        return LatchOutcome::stoppedAtEnd;
    }
    // With a duration of 200, a position below 192 disarms. From 192 up to 196 an armed latch
    // stays armed, though an unarmed one would not arm there.
    if (seen.duration > 0 && seen.position < seen.duration - seekBackSeconds) {
        latch = {};
    }
    return LatchOutcome::none;
}

} // namespace larkspin::SpotifyQueuePolicy
