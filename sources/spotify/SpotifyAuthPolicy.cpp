/*
 * Builds the addresses and form bodies of the Spotify sign-in and turns raw replies into typed
 * results, with no network access and no state of its own. authorizeURL makes the address the
 * browser opens, callbackItem reads the one it comes back with, formBody encodes a token request
 * and tokenAnswer judges the reply. authorizeURL does not check the origin it is given, so callers
 * must ask isAllowedOrigin themselves.
 */
#include "sources/spotify/SpotifyAuthPolicy.h"

#include "core/json/JsonRead.h"

#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace larkspin::SpotifyAuthPolicy {

QUrl accountsOrigin()
{
    return QUrl(QStringLiteral(LARKSPIN_SPOTIFY_ACCOUNTS_URL));
}

bool isAllowedOrigin(const QUrl& origin)
{
    // User info is refused even over https. QUrl gives an IPv6 host without its brackets, hence
    // the bare "::1" below.
    if (!origin.isValid() || origin.host().isEmpty() || !origin.userInfo().isEmpty()) {
        return false;
    }
    if (origin.scheme() == QLatin1String("https")) {
        return true;
    }
    const QString host = origin.host();
    return origin.scheme() == QLatin1String("http")
        && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}

QUrl authorizeURL(const QUrl& accountsOrigin, const QString& clientID, const QString& challenge, const QString& state)
{
    QUrl url = accountsOrigin;
    url.setPath(QStringLiteral("/authorize"));
    QUrlQuery query;
    const QList<QPair<QString, QString>> items{
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), clientID},
        {QStringLiteral("redirect_uri"), QString::fromLatin1(redirectURI)},
        {QStringLiteral("scope"), QStringLiteral("playlist-read-private playlist-read-collaborative user-library-read "
                                                 "user-library-modify")},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("state"), state},
    };
    // Values are encoded before they are added because QUrlQuery leaves a plus sign as it is, and
    // a server may read that as a space: "a+b" has to go out as "a%2Bb".
    for (const auto& [name, value] : items) {
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QByteArray formBody(const QList<QPair<QString, QString>>& parameters)
{
    QByteArray body;
    for (const auto& [name, value] : parameters) {
        if (!body.isEmpty()) {
            body += '&';
        }
        // The extra set makes Qt encode four marks it would otherwise leave alone, so "a-b c"
        // becomes "a%2Db%20c". Names are written unencoded and must need no encoding.
        body += name.toUtf8() + '=' + QUrl::toPercentEncoding(value, QByteArray(), QByteArrayLiteral("-._~"));
    }
    return body;
}

Result<TokenResponse> tokenAnswer(int status, const QByteArray& body)
{
    if (status >= 200 && status < 300) {
        const auto decodeFailed = fail(QString::fromLatin1(tokenFailed), QStringLiteral("decode_failed"));
        const Result<QJsonObject> object = JsonRead::parseObject(body);
        if (!object) {
            return decodeFailed;
        }
        const auto access = JsonRead::text(*object, u"access_token");
        const auto expires = JsonRead::number(*object, u"expires_in");
        const auto refresh = JsonRead::text(*object, u"refresh_token");
        // An absent refresh token is accepted, but one that fails to read is not. The finite check
        // must come before the clamp, which would let NaN through.
        if (!access || !*access || access->value().isEmpty() || !expires || !*expires || !refresh
            || !std::isfinite(**expires)) {
            return decodeFailed;
        }
        return TokenResponse{**access, std::clamp(**expires, 0.0, maxExpiresInSeconds), *refresh};
    }
    const QString httpCode = QStringLiteral("http_%1").arg(status);
    const Result<QJsonObject> object = JsonRead::parseObject(body);
    const auto error = object ? JsonRead::text(*object, u"error") : Result<std::optional<QString>>(std::nullopt);
    const auto description =
        object ? JsonRead::text(*object, u"error_description") : Result<std::optional<QString>>(std::nullopt);
    // An error field that fails to read counts as absent, so it cannot hide the other one.
    const std::optional<QString> err = error ? *error : std::nullopt;
    const std::optional<QString> desc = description ? *description : std::nullopt;
    if (!err && !desc) {
        return fail(QString::fromLatin1(tokenFailed), httpCode);
    }
    if (err == QStringLiteral("invalid_grant")) {
        return fail(QString::fromLatin1(reconnectRequired), QString());
    }
    // At least one of the two is set here, so reading err is valid when desc is empty.
    return fail(QString::fromLatin1(tokenFailed), desc ? *desc : *err);
}

std::optional<QString> callbackItem(const QUrl& callback, const QString& name)
{
    const QUrlQuery query(callback);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // The first item of that name decides: "code=&code=x" gives none.
        if (key == name) {
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        }
    }
    return std::nullopt;
}

} // namespace larkspin::SpotifyAuthPolicy
