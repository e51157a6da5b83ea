#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>

// The "larkspin" URL scheme: the only route is the Spotify sign-in's
// "spotify-callback"; anything else is dropped without a word.
namespace larkspin::UrlSchemeRouter {

inline constexpr char scheme[] = "larkspin";

struct Routes {
    std::function<void(const QUrl&)> spotifyCallback;
};

// The arguments that are URLs with a scheme.
QList<QUrl> urlsIn(const QStringList& arguments);

// Each URL in order; a URL of another scheme or host does not stop the rest.
void route(const QList<QUrl>& urls, const Routes& routes);

} // namespace larkspin::UrlSchemeRouter
