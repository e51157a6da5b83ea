/*
 * Picks the URLs out of a list of arguments and passes those of the app's own scheme to the
 * callback that belongs to their host.
 */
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

QList<QUrl> urlsIn(const QStringList& arguments)
{
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        // A plain word such as "song" parses as a valid relative URL, so the scheme test is what
        // leaves it out.
        if (url.isValid() && !url.scheme().isEmpty()) {
            urls.append(url);
        }
    }
    return urls;
}

} // namespace larkspin::UrlSchemeRouter
