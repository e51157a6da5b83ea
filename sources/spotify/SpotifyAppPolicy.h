#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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

} // namespace larkspin::SpotifyAppPolicy
