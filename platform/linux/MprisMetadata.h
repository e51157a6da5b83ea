#pragma once

#include "platform/SystemNowPlaying.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// How one now-playing entry reads on the desktop's media-player bus: the
// metadata map, the playback status and the units that bus uses. Pure
// functions, so the bus object itself stays a thin relay.
namespace larkspin::MprisMetadata {

// The track id every reader understands as "no track".
inline constexpr char noTrackPath[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// Seconds as whole microseconds; negative or non-finite values read as 0.
qint64 microseconds(double seconds);

// An object path that stays the same for one song (title, artist, album) and
// changes with it; noTrackPath when there is no title.
QString trackId(const SystemNowPlaying::Info& info);

// "Stopped" with no title or nothing loaded (stopped), else "Playing" while
// the rate is above 0, else "Paused".
QString playbackStatus(const SystemNowPlaying::Info& info);

// A file path or a file/http/https address as the address a reader can
// open; the empty text for anything else (relative paths, markers, other
// schemes), which then stays out of the metadata.
QString artUrl(const QString& reference);

// The speed the entry plays at (the bus's Rate, which stays while paused):
// 1 unless a positive finite speed is given.
double rate(const SystemNowPlaying::Info& info);

// The metadata map: mpris:trackid always; xesam:title, xesam:artist (a list),
// xesam:album, mpris:length and mpris:artUrl only when known.
QVariantMap metadata(const SystemNowPlaying::Info& info);

// Where playback stands msSinceSet milliseconds after info was published:
// the elapsed time moved on at the rate, kept within 0 and the duration.
qint64 positionMicroseconds(const SystemNowPlaying::Info& info, qint64 msSinceSet);

// Where a relative seek by offset lands from position (all in microseconds),
// saturating at the limits of the type whatever a caller sends: before the
// start is the start, and past a known length (length > 0) is none, which
// the bus's rule makes the next track.
std::optional<qint64> relativeSeekTarget(qint64 position, qint64 offset, qint64 length);

// LoopStatus: "None", "Track" or "Playlist"; reading the text back is exact
// (letter case included), anything else is none.
QString loopStatus(SystemNowPlaying::Loop loop);
std::optional<SystemNowPlaying::Loop> loopFromStatus(const QString& status);

// A Volume a reader sent, within 0 ... 1 (the bus's rule: below 0 is 0); none
// when it is not a number.
std::optional<double> usableVolume(double requested);

} // namespace larkspin::MprisMetadata
