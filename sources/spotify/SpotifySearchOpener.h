#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace larkspin {

class Opener;
class SchemeHandlers;

// Hands a quick-search query to Spotify: in the Spotify app when an
// application is registered for "spotify:" links, otherwise on the web
// player's search page in the browser. Only the query's length is logged.
namespace SpotifySearchOpener {

struct Services {
    SchemeHandlers& handlers;
    Opener& opener;
    std::function<void(const QString& message)> log; // "spotify-bridge"
};

// The query trimmed and cut to its first 120 user-perceived characters,
// percent-encoded except for ASCII letters, digits and "-._~"; none when it
// is blank.
inline constexpr int queryLimit = 120;
std::optional<QString> encodedQuery(const QString& query);
// "spotify:search:" and the encoded query.
std::optional<QUrl> appSearchURL(const QString& query);
// The web player's "/search/" page for the encoded query.
std::optional<QUrl> webSearchURL(const QString& query);

// done(true) when a search was handed on, false when the query is blank.
// Whether the desktop then managed to open it is not examined.
void open(const QString& query, const Services& services, std::function<void(bool)> done);

} // namespace SpotifySearchOpener

} // namespace larkspin
