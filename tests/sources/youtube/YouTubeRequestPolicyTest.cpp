/*
 * Checks how failed requests become errors and what those errors then lead to. Status, body and
 * address go through backendError or dataApiError to give an error; that kind of error decides
 * whether another backend is tried, whether it counts as a cancellation, and which refusal a
 * search shows. Separate checks cover the building of request addresses and the mapping of Qt
 * network errors.
 */
#include "sources/youtube/YouTubeRequestPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace YouTubeRequestPolicy;
using ErrorKind = YouTubeError::Kind;
using Refusal = YouTubeSearchFallbackPolicy::Refusal;

// Leaves the reason absent unless one is given. Absent and empty are different expectations, since
// the whole error is compared.
YouTubeError apiError(ErrorKind kind, std::optional<QString> reason = std::nullopt)
{
    return YouTubeError::make(kind, std::move(reason));
}

// These lines are more than display text. The refusal table below gives the same kind,
// quotaLimited, three different refusals depending on which of them is the reason, so a change of
// wording has to be made on both sides at once.
const QString kApiUserLine =
    QStringLiteral("Today's YouTube searches are used up. Search reaches your playlists and history without a limit.");
const QString kApiResting =
    QStringLiteral("YouTube search is resting until tomorrow. Your playlists and history still search.");
const QString kApiGeneric = QStringLiteral("Today's YouTube limit is reached. Try again tomorrow.");

// The rows fix which rule wins. 404 and 405 come first, without a look at the body. A body that
// cannot be read is judged by status: 429 gives the quota line, others http_ plus the number. Then
// the exact word beta_access_only wins at any status, even 200, followed by the daily limit words
// on a search address, and after these the general quota, authorization and message rules.
TEST(YouTubeRequestPolicy, BackendErrorAnswersInTheirOrder)
{
    // The two addresses differ in their path, and that changes the answer: dailyLimitExceeded with
    // 403 is a quota error on search but a plain failed request on playlists.
    const QUrl search(QStringLiteral("https://backend.example/api/youtube/search?q=x"));
    const QUrl playlists(QStringLiteral("https://backend.example/api/youtube/playlists"));
    const struct {
        const char* name;
        int status;
        QByteArray body;
        QUrl address;
        YouTubeError error;
        // True in the rows whose reason is made from the bare status. A body that explains itself,
        // or a 429, leaves no log line.
        bool logged;
    } cases[] = {
        {"404 fails over, body unread", 404, R"({"error":"beta_access_only"})", search,
         apiError(ErrorKind::requestFailed, QStringLiteral("http_404")), true},
        {"405", 405, {}, playlists, apiError(ErrorKind::requestFailed, QStringLiteral("http_405")), true},
        {"429 unreadable", 429, "<html>", search, apiError(ErrorKind::quotaLimited, kApiGeneric), false},
        {"500 unreadable", 500, "<html>", search, apiError(ErrorKind::requestFailed, QStringLiteral("http_500")), true},
        {"401 no body", 401, {}, search, apiError(ErrorKind::requestFailed, QStringLiteral("http_401")), true},
        {"beta whatever the status", 200, R"({"error":"beta_access_only"})", playlists, apiError(ErrorKind::betaAccessOnly),
         false},
        {"beta in capitals is not", 403, R"({"error":"BETA_ACCESS_ONLY","message":"m"})", playlists,
         apiError(ErrorKind::requestFailed, QStringLiteral("m")), false},
        {"search daily limit any case", 403, R"({"error":"DailyLimitExceeded"})", search,
         apiError(ErrorKind::quotaLimited, kApiResting), false},
        {"search quotaExceeded", 400, R"({"error":"quotaExceeded","scope":"user"})", search,
         apiError(ErrorKind::quotaLimited, kApiResting), false},
        {"daily limit on playlists goes by status", 403, R"({"error":"dailyLimitExceeded"})", playlists,
         apiError(ErrorKind::requestFailed, QStringLiteral("Request failed")), false},
        {"daily limit on playlists with 429", 429, R"({"error":"dailyLimitExceeded"})", playlists,
         apiError(ErrorKind::quotaLimited, kApiGeneric), false},
        {"429 user scope", 429, R"({"error":"x","scope":"user"})", search, apiError(ErrorKind::quotaLimited, kApiUserLine), false},
        {"quota_exceeded with a server line", 403, R"({"error":"quota_exceeded","message":"Come back later"})",
         playlists, apiError(ErrorKind::quotaLimited, QStringLiteral("Come back later")), false},
        {"rate_limited", 400, R"({"error":"rate_limited","scope":"ip"})", playlists,
         apiError(ErrorKind::quotaLimited, QStringLiteral("Too many requests. Try again in a minute.")), false},
        {"401 with description", 401, R"({"error":"unauthorized","error_description":"Token expired"})", search,
         apiError(ErrorKind::notAuthorized, QStringLiteral("Token expired")), false},
        {"500 with message", 500, R"({"error":"some_word","message":"Boom"})", search,
         apiError(ErrorKind::requestFailed, QStringLiteral("Boom")), false},
        {"500 empty object", 500, R"({})", search, apiError(ErrorKind::requestFailed, QStringLiteral("Request failed")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ErrorVerdict verdict = backendError(c.status, c.body, c.address);
        // The streamed text shows the kind and reason actually returned, which makes a failed row
        // readable.
        EXPECT_EQ(verdict.error, c.error) << verdict.error.kindName().toStdString() << " "
                                          << verdict.error.reason.value_or(QString()).toStdString();
        EXPECT_EQ(verdict.logLine.has_value(), c.logged);
    }
    // The table checks just the presence of a log line, so its wording is pinned once here. It
    // names the host, not the path or query, and so keeps the search text out of the log.
    EXPECT_EQ(backendError(404, {}, search).logLine,
              QStringLiteral("YouTube API backend backend.example returned 404 \u2014 failing over"));
}

// Here the error is an object with a message, unlike the backend's flat form. 401 drops the
// message and gives no reason. A 403 counts as a quota error when its message contains "quota" in
// any case; otherwise the message becomes the reason. Without a readable message the reason is
// built from the status, as in http_404.
TEST(YouTubeRequestPolicy, DataApiErrorAnswers)
{
    const struct {
        int status;
        QByteArray body;
        YouTubeError error;
    } cases[] = {
        {401, R"({"error":{"message":"Invalid Credentials"}})", apiError(ErrorKind::notAuthorized)},
        {403, R"({"error":{"message":"The request cannot be completed because you have exceeded your QUOTA."}})",
         apiError(ErrorKind::quotaLimited, kApiGeneric)},
        {403, R"({"error":{"message":"Forbidden"}})", apiError(ErrorKind::requestFailed, QStringLiteral("Forbidden"))},
        {404, R"({"error":{}})", apiError(ErrorKind::requestFailed, QStringLiteral("http_404"))},
        {500, R"({"error":"text"})", apiError(ErrorKind::requestFailed, QStringLiteral("http_500"))},
        {502, {}, apiError(ErrorKind::requestFailed, QStringLiteral("http_502"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(dataApiError(c.status, c.body).error, c.error);
    }
}

TEST(YouTubeRequestPolicy, RouteAddressesCarryEncodedQueries)
{
    const QList<QUrl> bases{QUrl(QStringLiteral("https://one.example/api/youtube/search")),
                            QUrl(QStringLiteral("http://127.0.0.1:9/api/youtube/search"))};
    // The value holds characters that would change the query if left alone: a raw & would start a
    // new pair, and a + is often read as a space. Encoded, "C++ & a=b" becomes
    // C%2B%2B%20%26%20a%3Db.
    const QList<QUrl> urls = withQuery(
        bases, {{QStringLiteral("part"), QStringLiteral("snippet")}, {QStringLiteral("q"), QStringLiteral("C++ & a=b")}});
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://one.example/api/youtube/search?part=snippet&q=C%2B%2B%20%26%20a%3Db"));
    // The results keep the order of the bases, so a caller can try them in turn.
    EXPECT_EQ(urls[1].host(), QStringLiteral("127.0.0.1"));
    // An empty list must leave the address without any query, not with a bare question mark.
    EXPECT_FALSE(withQuery(bases, {})[0].hasQuery());

    EXPECT_EQ(dataApiURL(QUrl(QStringLiteral("https://www.googleapis.com/youtube/v3")), QStringLiteral("videos"))
                  ->toString(),
              QStringLiteral("https://www.googleapis.com/youtube/v3/videos"));
}

// Retrying is for failures another backend might not share: http_404 or http_405 in any case, and
// failed connections or name lookups. Quota, authorization and decoding errors stay with the first
// answer.
TEST(YouTubeRequestPolicy, FailoverCancellationAndSearchRefusals)
{
    const struct {
        YouTubeError error;
        bool retry;
        // Cancellation arrives in two forms, as its own kind and as a loading error with the code
        // cancelled. Both are recognised and neither is retried, yet their refusals differ:
        // unavailable for the first, unreachable for the second.
        bool cancellation;
        // Sign-in problems share one refusal, and the timeout kind belongs to them.
        // refreshUnavailable does not: it reads as unreachable, like the loading errors.
        Refusal refusal;
    } cases[] = {
        {apiError(ErrorKind::notAuthorized), false, false, Refusal::signIn},
        {apiError(ErrorKind::quotaLimited, kApiUserLine), false, false, Refusal::personalLimit},
        {apiError(ErrorKind::quotaLimited, kApiResting), false, false, Refusal::sharedLimit},
        {apiError(ErrorKind::quotaLimited, kApiGeneric), false, false, Refusal::busy},
        {apiError(ErrorKind::requestFailed, QStringLiteral("HTTP_404")), true, false, Refusal::unavailable},
        {apiError(ErrorKind::requestFailed, QStringLiteral("http_405")), true, false, Refusal::unavailable},
        {apiError(ErrorKind::requestFailed, QStringLiteral("decode_failed")), false, false, Refusal::unavailable},
        {apiError(ErrorKind::betaAccessOnly), false, false, Refusal::unavailable},
        {YouTubeError::urlLoading(UrlErrorCode::cannotConnectToHost, {}), true, false, Refusal::unreachable},
        {YouTubeError::urlLoading(UrlErrorCode::dnsLookupFailed, {}), true, false, Refusal::unreachable},
        {YouTubeError::urlLoading(UrlErrorCode::cancelled, {}), false, true, Refusal::unreachable},
        {YouTubeError::urlLoading(UrlErrorCode::dataLengthExceedsMaximum, {}), false, false, Refusal::unreachable},
        {apiError(ErrorKind::cancelled), false, true, Refusal::unavailable},
        {apiError(ErrorKind::authDenied), false, false, Refusal::signIn},
        {apiError(ErrorKind::tokenFailed), false, false, Refusal::signIn},
        {apiError(ErrorKind::refreshFailed), false, false, Refusal::signIn},
        {apiError(ErrorKind::configurationMissing), false, false, Refusal::signIn},
        {apiError(ErrorKind::timeout), false, false, Refusal::signIn},
        {apiError(ErrorKind::refreshUnavailable), false, false, Refusal::unreachable},
        {apiError(ErrorKind::other), false, false, Refusal::unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.kindName().toStdString() + " " + c.error.reason.value_or(QString()).toStdString());
        EXPECT_EQ(YouTubeRequestPolicy::shouldRetryBackend(c.error), c.retry);
        EXPECT_EQ(isCancellation(c.error), c.cancellation);
        EXPECT_EQ(searchRefusal(c.error), c.refusal);
    }
    // Maps Qt's codes to the ones used above. A code without a counterpart, such as a failed TLS
    // handshake, becomes other.
    EXPECT_EQ(urlErrorCodeFor(QNetworkReply::ConnectionRefusedError), UrlErrorCode::cannotConnectToHost);
    EXPECT_EQ(urlErrorCodeFor(QNetworkReply::HostNotFoundError), UrlErrorCode::cannotFindHost);
    EXPECT_EQ(urlErrorCodeFor(QNetworkReply::OperationCanceledError), UrlErrorCode::cancelled);
    EXPECT_EQ(urlErrorCodeFor(QNetworkReply::SslHandshakeFailedError), UrlErrorCode::other);
}

} // namespace
} // namespace larkspin
