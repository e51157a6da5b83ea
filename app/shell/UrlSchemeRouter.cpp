#include "app/shell/UrlSchemeRouter.h"

namespace larkspin::UrlSchemeRouter {

void route(const QList<QUrl>& urls, const Routes& routes)
{
    for (const QUrl& url : urls) {
        if (url.scheme().isEmpty() || url.scheme().toLower() != QLatin1String(scheme)) {
            continue;
        }
        if (url.host().toLower() == QLatin1String("spotify-callback")) {
            if (routes.spotifyCallback) {
                routes.spotifyCallback(url);
            }
        }
    }
}

} // namespace larkspin::UrlSchemeRouter
