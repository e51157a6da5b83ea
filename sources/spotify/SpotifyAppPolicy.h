#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {
struct SpotifyAppNowPlaying;
}

// Checks on what the Spotify app and its readings hand us before we pass it on
// or show it.
namespace larkspin::SpotifyAppPolicy {

// The image hosts whose addresses may be shown as artwork; their subdomains
// count too.
const QStringList& artworkHostDomains();

// After trimming: exactly "spotify", then "track" or "episode", then an
// identifier of 8 to 64 ASCII letters or digits, separated by colons.
bool isValidTrackURI(const QString& uri);

// The address unchanged when it is an https address on one of the image hosts
// (or a subdomain), carries no user information and parses strictly; else none.
std::optional<QString> safeArtworkURL(const QString& address);

// The same shape as a track address, with the kind "playlist".
bool isValidPlaylistURI(const QString& uri);

// A reading from the app's raw fields, whichever road they came by: the texts
// trimmed, the title cut to 512 and artist and album to 256 user-perceived
// characters; an artwork address or track address that does not pass its
// check becomes empty; a negative or non-finite time becomes 0. None unless
// the state is exactly "playing", "paused" or "stopped".
struct RawReading {
    QString state;
    QString title;
    QString artist;
    QString album;
    QString artworkURL;
    double position = 0;
    double duration = 0;
    QString trackURI;
};
std::optional<SpotifyAppNowPlaying> reading(const RawReading& raw);

// The now-playing script's reply: "not-running", or at least seven fields
// joined by "|||" (state, title, artist, album, artwork, position in seconds,
// duration, track address); the duration is in milliseconds above 10000.
// Numbers may be written with a decimal comma; one that does not read is 0.
std::optional<SpotifyAppNowPlaying> parseNowPlaying(const QString& reply);

// The volume script's reply (0 to 100) as a fraction 0 to 1; none when it is
// not a finite number.
std::optional<double> volumeFraction(const QString& reply);

// The level (0 to 100) sent for a fraction: 0 for 0 or below or not a number,
// else the fraction up to 1 times 100 with halves away from zero.
int volumeLevel(double fraction);

// Seconds as the seek script writes them: two decimals and a full stop,
// whatever the user's locale; a negative or non-finite time is 0.00.
QString positionText(double seconds);

} // namespace larkspin::SpotifyAppPolicy
