/*
 * Builds request addresses and decides what each outcome of an attempt means, without sending
 * anything or keeping state between calls. judgeStatus and judgeTransportFailure turn an outcome
 * into a Step, with retryPause giving the wait before a retry. Error texts made here are also read
 * here: isRetiredEndpoint recognises the codes that httpCode wrote. The text form of
 * SpotifyAPIError is defined at the end.
 */
#include "sources/spotify/SpotifyWebAPIPolicy.h"

#include "sources/spotify/SpotifyWebAPIModels.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace larkspin::SpotifyWebAPIPolicy {

QUrl apiBase()
{
    return QUrl(QStringLiteral(LARKSPIN_SPOTIFY_API_URL));
}

std::optional<QUrl> buildURL(const QUrl& base, const QString& path, const QueryItems& query)
{
    if (!base.isValid() || path.isEmpty()) {
        return std::nullopt;
    }
    QString fullPath = base.path(QUrl::FullyEncoded);
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        // An empty segment means a leading, trailing or doubled slash. Together with "." and ".."
        // it is refused, so the result stays below the base path.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) {
            return std::nullopt;
        }
        // Encoding comes after the split, so a slash inside an ID would already have become a
        // separator. With a base path of "/v1", "playlists/a b" gives "/v1/playlists/a%20b".
        fullPath += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    QUrl url = base;
    url.setPath(fullPath, QUrl::StrictMode);
    // A null query leaves no "?" at all.
    url.setQuery(QString());
    if (!query.isEmpty()) {
        QStringList pairs;
        pairs.reserve(query.size());
        for (const auto& [name, value] : query) {
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
        }
        // The pairs are already encoded, and strict mode takes them as they stand.
        url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// The IDs are joined raw, since buildURL encodes the value, its colons and commas included. "a"
// and "b" give "spotify:track:a,spotify:track:b".
QPair<QString, QString> trackURIsQuery(const QStringList& ids)
{
    QStringList uris;
    uris.reserve(ids.size());
    for (const QString& id : ids) {
        uris << QStringLiteral("spotify:track:") + id;
    }
    return {QStringLiteral("uris"), uris.join(QLatin1Char(','))};
}

double retryAfterSeconds(const std::optional<QString>& header)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    if (!header) {
        return 5;
    }
    const QString text = header->trimmed();
    if (!decimal.match(text).hasMatch()) {
        return 5;
    }
    const double seconds = text.toDouble();
    // "0" becomes 1 and "2.5" stays 2.5, while "-3" fails the pattern and has already given 5.
    // Long waits are not shortened.
    return seconds < 1 ? 1 : seconds;
}

QString forbiddenReason(const QByteArray& body)
{
    if (std::optional<QString> message = SpotifyWebAPIModels::errorBodyMessage(body)) {
        // The message is returned whole; the trimming and the cut to 240 apply to plain text only.
        return *message;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    // hasError is meaningful only after the assignment to text above has run the conversion.
    text = utf8.hasError() ? QString() : text.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('<'))) {
        return QStringLiteral("http_403");
    }
    return text.left(240);
}

namespace {

QString httpCode(int status) { return QStringLiteral("http_") + QString::number(status); }

} // namespace

// A 429 fails at once and carries its wait to the caller. A 401 asks for one refresh, and a second
// one after it means reconnecting. A 503 on attempts 1 and 2 is retried, and on attempt 3 it falls
// through to transient "http_503", as do redirects and other 4xx codes at once.
Step judgeStatus(int status, const std::optional<QString>& retryAfter, const QByteArray& body, int attempt,
                 bool refreshForced)
{
    using Kind = Step::Kind;
    if (status >= 200 && status <= 299) {
        return {Kind::done, {}};
    }
    if (status == 429) {
        return {Kind::fail, SpotifyAPIError::rateLimited(retryAfterSeconds(retryAfter))};
    }
    if (status == 403) {
        return {Kind::fail, SpotifyAPIError::forbidden(forbiddenReason(body))};
    }
    if (status == 401) {
        return refreshForced ? Step{Kind::fail, SpotifyAPIError::reconnectRequired()} : Step{Kind::refreshAndRetry, {}};
    }
    if (status >= 500 && status <= 599 && attempt <= 2) {
        return {Kind::retryAfterPause, {}};
    }
    return {Kind::fail, SpotifyAPIError::transient(httpCode(status))};
}

Step judgeTransportFailure(const QString& description, int attempt)
{
    if (attempt <= 2) {
        return {Step::Kind::retryAfterPause, {}};
    }
    return {Step::Kind::fail, SpotifyAPIError::transient(description)};
}

Clock::Duration retryPause(int failedAttempt, double jitter)
{
    // The finite check is needed because clamp passes NaN through. Attempt 1 with jitter 0.5 gives
    // 500 + 200 = 700 ms.
    const double share = std::isfinite(jitter) ? std::clamp(jitter, 0.0, 1.0) : 0.0;
    const double base = failedAttempt <= 1 ? 500.0 : 1500.0;
    return Clock::Duration(static_cast<qint64>(std::llround(base + share * 400.0)));
}

bool isRetiredEndpoint(const SpotifyAPIError& error)
{
    // The match is on the exact text from httpCode, so a change of that format must be made here
    // too.
    return error.kind == SpotifyAPIError::Kind::transient
        && (error.text == QLatin1String("http_404") || error.text == QLatin1String("http_410"));
}

QString retiredLine(const QString& code, const QString& olderPath, const QString& newerPath)
{
    return QStringLiteral("spotify endpoint retired (") + code + QStringLiteral("): ") + olderPath
        + QStringLiteral(" -> ") + newerPath;
}

} // namespace larkspin::SpotifyWebAPIPolicy

namespace larkspin {

QString SpotifyAPIError::description() const
{
    switch (kind) {
    case Kind::rateLimited:
        return QStringLiteral("rateLimited(%1)").arg(retryAfter);
    case Kind::transient:
        return QStringLiteral("transient(%1)").arg(text);
    case Kind::forbidden:
        return QStringLiteral("forbidden(%1)").arg(text);
    case Kind::reconnectRequired:
        // Leaves the switch for the shared return below, which keeps the function returning a
        // value on every path.
        break;
    }
    return QStringLiteral("reconnectRequired");
}

} // namespace larkspin
