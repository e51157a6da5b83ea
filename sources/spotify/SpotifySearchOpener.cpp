/*
 * Turns a query into a Spotify search address and hands it to the desktop. open() builds the app
 * and web addresses up front, asks whether a handler for the spotify scheme exists, and falls back
 * to the web address when there is none. Both addresses come from encodedQuery, so a blank query
 * yields neither.
 */
#include "sources/spotify/SpotifySearchOpener.h"

#include "core/Text.h"
#include "platform/Opener.h"
#include "platform/SchemeHandlers.h"

#include <optional>

namespace larkspin::SpotifySearchOpener {

std::optional<QString> encodedQuery(const QString& query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // Trimmed before the cut, so outer blanks do not use up the limit, and encoded last, so the
    // cut cannot split a percent escape. For example "a b/c" becomes "a%20b%2Fc". The result is
    // plain ASCII, which fromLatin1 keeps intact.
    return QString::fromLatin1(QUrl::toPercentEncoding(Text::graphemeLeft(trimmed, queryLimit)));
}

std::optional<QUrl> appSearchURL(const QString& query)
{
    const std::optional<QString> encoded = encodedQuery(query);
    if (!encoded) {
        return std::nullopt;
    }
    // Strict mode makes a malformed address invalid where the tolerant mode would try to repair
    // it.
    const QUrl url(QStringLiteral("spotify:search:") + *encoded, QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

std::optional<QUrl> webSearchURL(const QString& query)
{
    const std::optional<QString> encoded = encodedQuery(query);
    if (!encoded) {
        return std::nullopt;
    }
    const QUrl url(QStringLiteral(LARKSPIN_SPOTIFY_WEB_PLAYER_URL "/search/") + *encoded, QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

void open(const QString& query, const Services& services, std::function<void(bool)> done)
{
    // Counted on the query as given, before trimming and cutting, so the logged length can exceed
    // queryLimit.
    const QString length = QString::number(Text::graphemeCount(query));
    // The handler's answer may come after this function has returned, so log is copied and
    // services is not captured. The opener is held by reference and must still exist by then.
    const auto log = services.log;
    Opener& opener = services.opener;
    const std::optional<QUrl> appAddress = appSearchURL(query);
    const std::optional<QUrl> webAddress = webSearchURL(query);
    // Serves both fallbacks: no app address, and no handler for the scheme. Each path calls done
    // once, and done must be callable, as it is not tested.
    const auto openWeb = [log, &opener, webAddress, length, done] {
        if (!webAddress) {
            done(false);
            return;
        }
        opener.open(*webAddress);
        if (log) {
            log(QStringLiteral("spotify search opened on the web queryLength=") + length);
        }
        done(true);
    };
    if (!appAddress) {
        openWeb();
        return;
    }
    services.handlers.handlerFor(QStringLiteral("spotify"),
                                 [log, &opener, appAddress, length, done, openWeb](std::optional<QString> handler) {
                                     if (!handler) {
                                         openWeb();
                                         return;
                                     }
                                     opener.open(*appAddress);
                                     if (log) {
                                         log(QStringLiteral("spotify search opened in the app queryLength=") + length);
                                     }
                                     done(true);
                                 });
}

} // namespace larkspin::SpotifySearchOpener
