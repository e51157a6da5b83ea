#pragma once

#include <QString>
#include <tl/expected.hpp>

namespace larkspin {

// The one failure of a Spotify Web API call. It carries short codes or the
// server's own reason, never a sentence: the library store words what users
// see.
struct SpotifyAPIError {
    enum class Kind { rateLimited, transient, forbidden, reconnectRequired };

    Kind kind = Kind::transient;
    // rateLimited: the seconds Spotify asked us to wait (at least 1).
    double retryAfter = 0;
    // transient: a code ("decode_failed", "http_404") or a transport text;
    // forbidden: Spotify's reason.
    QString text;

    static SpotifyAPIError rateLimited(double seconds) { return {Kind::rateLimited, seconds, {}}; }
    static SpotifyAPIError transient(QString text) { return {Kind::transient, 0, std::move(text)}; }
    static SpotifyAPIError forbidden(QString reason) { return {Kind::forbidden, 0, std::move(reason)}; }
    static SpotifyAPIError reconnectRequired() { return {Kind::reconnectRequired, 0, {}}; }

    // For log lines: "transient(http_404)", "rateLimited(2.5)".
    QString description() const;

    bool operator==(const SpotifyAPIError&) const = default;
};

template <typename T>
using SpotifyResult = tl::expected<T, SpotifyAPIError>;

inline tl::unexpected<SpotifyAPIError> spotifyFailure(SpotifyAPIError error)
{
    return tl::unexpected<SpotifyAPIError>(std::move(error));
}

} // namespace larkspin
