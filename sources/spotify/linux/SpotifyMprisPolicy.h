#pragma once

#include "sources/spotify/SpotifyAppPolicy.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// How the Spotify client's media-player object reads: its player properties
// become the same raw reading the Mac's script reply gives.
namespace larkspin::SpotifyMprisPolicy {

// "spotify:track:<id>" (or episode) from the metadata, whichever form the
// client sends: the track id as a Spotify address or as an object path
// ("/com/spotify/track/<id>"), else the web address in xesam:url
// ("https://open.spotify.com/track/<id>"). Empty when none reads.
QString trackURI(const QVariantMap& metadata);

// The player's properties (PlaybackStatus, Metadata, Position) as a raw
// reading. Values of the wrong type count as absent; a missing position or
// length is 0; several artists are joined by ", ".
SpotifyAppPolicy::RawReading rawReading(const QVariantMap& properties);

// The state word for a PlaybackStatus: "playing", "paused", "stopped", else
// the empty text (which the reading refuses).
QString stateWord(const QString& playbackStatus);

// The track id object path SetPosition needs; none when the metadata has no
// valid one.
std::optional<QString> trackObjectPath(const QVariantMap& metadata);

// Microseconds for seconds, 0 for a negative or non-finite time.
qint64 microseconds(double seconds);

} // namespace larkspin::SpotifyMprisPolicy
