/*
 * Builds request addresses and reads failed answers, holding no state between calls. dataApiURL
 * and withQuery turn a base and a list of items into complete addresses; backendError and
 * dataApiError turn a status and body into a YouTubeError plus an optional log line. The remaining
 * functions classify that error later: retry, drop, or translate into a Refusal. Two of them go by
 * its text, so the "http_404" form and the quota sentences written here are a contract with
 * shouldRetryBackend and searchRefusal.
 */
#include "sources/youtube/YouTubeRequestPolicy.h"

#include "sources/youtube/YouTubeResponses.h"

namespace larkspin::YouTubeRequestPolicy {

namespace {

using Kind = YouTubeError::Kind;
using Refusal = YouTubeSearchFallbackPolicy::Refusal;

YouTubeError quota(QString line) { return YouTubeError::make(Kind::quotaLimited, std::move(line)); }

QString noBodyLine(int status) { return QStringLiteral("YouTube API error http=%1 (no parsable body)").arg(status); }

} // namespace

// Joins the items into one encoded string, then sets it on a copy of each base. The result can be
// shorter than `bases`, or empty, because an address that is invalid or relative is dropped.
QList<QUrl> withQuery(const QList<QUrl>& bases, const QueryItems& items)
{
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty()) {
            query += '&';
        }
        // Encoding name and value before joining keeps a "&" or "=" inside a value from splitting
        // it: q = "a&b" becomes q=a%26b.
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    QList<QUrl> out;
    for (QUrl url : bases) {
        if (!url.isValid() || url.isRelative()) {
            continue;
        }
        if (items.isEmpty()) {
            // A null query also takes away one the base already carried, "?" included.
            url.setQuery(QString());
        } else {
            url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        }
        if (url.isValid()) {
            out.append(url);
        }
    }
    return out;
}

std::optional<QUrl> dataApiURL(const QUrl& dataApiBase, const QString& path)
{
    QString base = dataApiBase.toString(QUrl::FullyEncoded);
    // The path is appended as text, so without this slash "v3" and "search" would run together as
    // "v3search".
    if (!base.endsWith(u'/')) {
        base.append(u'/');
    }
    const QUrl url(base + path, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    return url;
}

// The order of the checks decides the outcome, as several can match one answer: a 404 is reported
// as a missing route whatever its body says.
ErrorVerdict backendError(int status, const QByteArray& body, const QUrl& address)
{
    if (status == 404 || status == 405) {
        const QString host = address.host().isEmpty() ? QStringLiteral("?") : address.host();
        // shouldRetryBackend looks for exactly this "http_404" or "http_405" reason to move on to
        // the next address.
        return {YouTubeError::make(Kind::requestFailed, QStringLiteral("http_%1").arg(status)),
                QStringLiteral("YouTube API backend %1 returned %2 \u2014 failing over").arg(host).arg(status)};
    }
    const Result<YouTubeResponses::BackendErrorBody> decoded = YouTubeResponses::decodeBackendError(body);
    if (!decoded) {
        // A 429 needs no readable body to count as a quota refusal.
        if (status == 429) {
            return {quota(YouTubeSearchFallbackPolicy::genericLimitLine()), std::nullopt};
        }
        return {YouTubeError::make(Kind::requestFailed, QStringLiteral("http_%1").arg(status)), noBodyLine(status)};
    }
    const QString code = decoded->error.value_or(QStringLiteral("request_failed"));
    const QString message =
        decoded->errorDescription.value_or(decoded->message.value_or(QStringLiteral("Request failed")));
    if (code == QLatin1String("beta_access_only")) {
        return {YouTubeError::make(Kind::betaAccessOnly), std::nullopt};
    }
    // Only a route whose last path segment is "search" gets the resting line. "quotaExceeded" with
    // a 403 from another route passes all the later checks and ends as requestFailed.
    if (address.path().section(u'/', -1) == QLatin1String("search") && decoded->error) {
        const QString lower = decoded->error->toLower();
        if (lower == QLatin1String("quotaexceeded") || lower == QLatin1String("dailylimitexceeded")) {
            return {quota(YouTubeSearchFallbackPolicy::searchRestingLine()), std::nullopt};
        }
    }
    if (status == 429 || code == QLatin1String("quota_exceeded") || code == QLatin1String("rate_limited")) {
        const std::optional<QString> serverLine =
            decoded->errorDescription ? decoded->errorDescription : decoded->message;
        return {quota(YouTubeSearchFallbackPolicy::quotaLine(decoded->scope, serverLine)), std::nullopt};
    }
    if (status == 401) {
        return {YouTubeError::make(Kind::notAuthorized, message), std::nullopt};
    }
    return {YouTubeError::make(Kind::requestFailed, message), std::nullopt};
}

// With no scope or code to go by, a quota refusal is told by the word "quota" in the message, in
// any letter case. It gets the generic line, which searchRefusal then reads as busy.
ErrorVerdict dataApiError(int status, const QByteArray& body)
{
    if (status == 401) {
        return {YouTubeError::make(Kind::notAuthorized), std::nullopt};
    }
    const Result<YouTubeResponses::GoogleErrorBody> decoded = YouTubeResponses::decodeGoogleError(body);
    if (decoded && decoded->message) {
        if (decoded->message->toLower().contains(QLatin1String("quota"))) {
            return {quota(YouTubeSearchFallbackPolicy::genericLimitLine()), std::nullopt};
        }
        return {YouTubeError::make(Kind::requestFailed, *decoded->message),
                QStringLiteral("YouTube API error http=%1: %2").arg(status).arg(*decoded->message)};
    }
    return {YouTubeError::make(Kind::requestFailed, QStringLiteral("http_%1").arg(status)), noBodyLine(status)};
}

bool shouldRetryBackend(const YouTubeError& error)
{
    if (error.kind == Kind::urlLoading) {
        return isUnreachable(error.urlCode);
    }
    if (error.kind == Kind::requestFailed) {
        // An error without a reason compares as empty text and is not retried.
        const QString payload = error.reason.value_or(QString()).toLower();
        return payload == QLatin1String("http_404") || payload == QLatin1String("http_405");
    }
    return false;
}

// Cancellation arrives in two forms: as its own kind, or as a urlLoading error with the cancelled
// code.
bool isCancellation(const YouTubeError& error)
{
    return error.kind == Kind::cancelled
           || (error.kind == Kind::urlLoading && error.urlCode == UrlErrorCode::cancelled);
}

Refusal searchRefusal(const YouTubeError& error)
{
    switch (error.kind) {
    case Kind::notAuthorized:
    case Kind::authDenied:
    case Kind::tokenFailed:
    case Kind::refreshFailed:
    case Kind::configurationMissing:
    case Kind::timeout:
        return Refusal::signIn;
    case Kind::quotaLimited:
        // The kind alone doesn't tell whose limit was hit, so the sentence stored by quota() is
        // matched again; a missing one gives busy.
        return YouTubeSearchFallbackPolicy::refusalForQuotaLine(error.reason.value_or(QString()));
    case Kind::urlLoading:
    case Kind::refreshUnavailable:
        return Refusal::unreachable;
    case Kind::requestFailed:
    case Kind::betaAccessOnly:
    case Kind::cancelled:
    case Kind::other:
        break;
    }
    return Refusal::unavailable;
}

} // namespace larkspin::YouTubeRequestPolicy
