#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// How the connection test turns a typed server address into the addresses it
// tries, in order.
namespace larkspin::SubsonicConnectionPolicy {

inline constexpr int defaultPort = 4533;

// Whether plain HTTP may be used for an address (the host policy with the
// caller's look-up of single-label names).
using AllowsHTTP = std::function<bool(const QUrl&)>;

// The host of a typed address as a URL parses it ("nas:4533/music" -> "nas",
// "10.0.0.1@music.example.com" -> nothing, see below); empty when it does not
// parse.
QString typedHost(const QString& typed);

// For a typed address without "://": true when the host of the address it
// parses to is a local-network host, so that plain HTTP is tried first.
bool prefersInsecureHTTP(const QString& typed, const AllowsHTTP& allowsHTTP);

// The candidates: the typed address (an allowed "http" address as typed, a
// refused one upgraded to "https"), its "https" form when typed as "http",
// each also with port 4533 when it has no port; an address typed with
// "https" is never tried over plain HTTP. Without a scheme: "http" first for
// a local-network host, then "https". Nothing typed: the stored address.
// Texts equal but for letter case count once. An address with a user name or
// password ("user:secret@host") yields none.
QList<QUrl> candidates(const QString& typedServerURL, const std::optional<QUrl>& storedURL,
                       const AllowsHTTP& allowsHTTP);

// The typed address as a URL: trimmed; empty -> the stored address; with
// "://" as it parses; otherwise "https://" in front. None for an address
// with a user name or password.
std::optional<QUrl> normalizedServerURL(const QString& typedServerURL, const std::optional<QUrl>& storedURL);

} // namespace larkspin::SubsonicConnectionPolicy
