#pragma once

#include "artwork/ArtworkResult.h"
#include "core/Track.h"

#include <QString>

#include <optional>

// The rules of one song row of the library page: the title and artwork it
// shows, and whether a catalogue answer belongs to its song. Pure functions.
namespace larkspin::TrackRowPolicy {

// A title without a leading artist name ("Artist - Song" gives "Song"), or
// without a short leading segment when no known artist leads it.
QString stripKnownArtistPrefix(const QString& title, const QString& artist);

struct Display {
    QString artURL;
    QString displayTitle;
    bool operator==(const Display&) const = default;
};

// What the row draws: the first non-empty of the Music artwork found, the
// accepted catalogue answer's artwork and the track's own; the title of the
// accepted answer (even an empty one) or the track's, cleaned and stripped.
Display derivedDisplay(const Track& track, const std::optional<ArtworkResult>& resolved, const QString& musicArtURL);

// 1.02 for an address with a scheme (file addresses too), 1.0 otherwise.
double thumbScale(const QString& address);

// How many points the row keeps clear of its hover buttons.
int trailingReservation(bool hasRemove, bool hasPlayNext);

// Whether a catalogue answer is the row's song: a known source, agreeing
// titles, and agreeing artists unless the row has none.
bool isLikelyAppleMatch(const Track& track, const ArtworkResult& result);

// The row's video ID: from its source address, else its video ID as an
// address or bare ID, else the video ID trimmed; empty when none.
QString rowVideoID(const Track& track);

// The task identity of a row's artwork run; a new run starts when it changes.
QString artworkRunKey(const QString& sourceName, bool youtubeArtworkPreferred, const Track& track,
                      const QString& artURL);

} // namespace larkspin::TrackRowPolicy
