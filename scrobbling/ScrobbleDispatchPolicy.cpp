/*
 * Decides whether a track is announced or submitted, and in what form. Both entry points go
 * through prepare(), so a track is announced and submitted under the same names; submission() then
 * checks the listening time before it fills in the start and length.
 */
#include "scrobbling/ScrobbleDispatchPolicy.h"

#include "scrobbling/ScrobbleMetadataCleaner.h"

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace ScrobbleDispatchPolicy {

namespace {

constexpr double kFullListen = 240;
constexpr double kShortestTrack = 30;

struct Prepared {
    QString artist;
    QString title;
    QString album;
};

std::optional<Prepared> prepare(const ScrobbleTrackDescriptor& track)
{
    // Only YouTube tracks get the channel name and "Artist - Title" treatment; for other sources a
    // dash in the title is left alone.
    const ScrobbleMetadataCleaner::Cleaned cleaned =
        ScrobbleMetadataCleaner::clean(track.title, track.artist, track.source == LocalPlaybackSource::youtube);
    if (cleaned.title.isEmpty() || cleaned.artist.isEmpty()) {
        return std::nullopt;
    }
    return Prepared{cleaned.artist, cleaned.title, track.album.trimmed()};
}

} // namespace

std::optional<ScrobblePlay> announcement(const ScrobbleTrackDescriptor& track)
{
    const std::optional<Prepared> p = prepare(track);
    if (!p) {
        return std::nullopt;
    }
    return ScrobblePlay{p->artist, p->title, p->album, 0, std::nullopt};
}

std::optional<ScrobblePlay> submission(const ScrobbleTrackDescriptor& track, qint64 startedAtMs,
                                       double playedSeconds, std::optional<double> durationSeconds)
{
    const std::optional<Prepared> p = prepare(track);
    if (!p) {
        return std::nullopt;
    }
    std::optional<qint64> sentDuration;
    if (!durationSeconds) {
        // Written as a negated comparison so that NaN, for which every comparison is false, is
        // refused too. The same goes for the tests below.
        if (!(playedSeconds >= kFullListen)) {
            return std::nullopt;
        }
    } else {
        // A 200 s track needs 100 s of listening and a 600 s track 240 s, not 300; one of exactly
        // 30 s is never sent. The upper bound also keeps the cast to qint64 in range.
        const double d = *durationSeconds;
        // The store passes only finite lengths; anything beyond what a length
        // in seconds can hold is not a track.
        if (!(d > kShortestTrack) || !(d < 1e15) || !(playedSeconds >= std::min(d / 2, kFullListen))) {
            return std::nullopt;
        }
        sentDuration = static_cast<qint64>(std::round(d));
    }
    // Whole seconds of the start, the fraction dropped.
    const qint64 timestamp = startedAtMs / 1000;
    return ScrobblePlay{p->artist, p->title, p->album, timestamp, sentDuration};
}

} // namespace ScrobbleDispatchPolicy

} // namespace larkspin
