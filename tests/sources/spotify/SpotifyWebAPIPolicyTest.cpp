/*
 * Checks the decision rules behind Web API calls, with no network and no clock: how an address is
 * built, how long to wait, and what to do after an answer. An outcome goes into judgeStatus or
 * judgeTransportFailure together with the attempt number, and a Step comes back that says done,
 * refresh, pause or fail. The expected values spell out the limits, so changing a limit in the
 * policy means changing rows here.
 */
#include "sources/spotify/SpotifyWebAPIPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace SpotifyWebAPIPolicy;
using Kind = Step::Kind;

TEST(SpotifyWebAPIPolicyTest, AddressesKeepTheirQueryValuesWhole)
{
    const QUrl base(QStringLiteral("https://api.example.invalid/v1"));
    EXPECT_EQ(buildURL(base, QStringLiteral("me"), {})->toString(QUrl::FullyEncoded),
              QStringLiteral("https://api.example.invalid/v1/me"));
    EXPECT_EQ(buildURL(base, QStringLiteral("playlists/abc/items"),
                       {{QStringLiteral("limit"), QStringLiteral("50")}, {QStringLiteral("offset"), QStringLiteral("0")}})
                  ->toString(QUrl::FullyEncoded),
              QStringLiteral("https://api.example.invalid/v1/playlists/abc/items?limit=50&offset=0"));
    // The query value holds characters with a meaning of their own in an address. Encoded, +
    // becomes %2B, & becomes %26, = becomes %3D and # becomes %23, so the whole text stays inside
    // q.
    EXPECT_EQ(buildURL(base, QStringLiteral("search"), {{QStringLiteral("q"), QStringLiteral("a+b&c=d #e")}})
                  ->query(QUrl::FullyEncoded),
              QStringLiteral("q=a%2Bb%26c%3Dd%20%23e"));
    // A playlist ID cannot climb out of its path.
    EXPECT_EQ(buildURL(base, QStringLiteral("playlists/../me/tracks"), {}), std::nullopt);
    // An empty playlist ID leaves an empty path segment, and that is refused like the dotted one.
    EXPECT_EQ(buildURL(base, QStringLiteral("playlists//tracks"), {}), std::nullopt);
    // A question mark in an ID is encoded as %3F; left bare it would end the path and start a
    // query.
    EXPECT_EQ(buildURL(base, QStringLiteral("playlists/a?b/tracks"), {})->path(QUrl::FullyEncoded),
              QStringLiteral("/v1/playlists/a%3Fb/tracks"));

    // The IDs go in bare and come out as track URIs joined by commas under one uris key.
    EXPECT_EQ(trackURIsQuery({QStringLiteral("a"), QStringLiteral("b")}),
              (QPair<QString, QString>{QStringLiteral("uris"), QStringLiteral("spotify:track:a,spotify:track:b")}));
}

TEST(SpotifyWebAPIPolicyTest, RetryAfterAndRefusalReasons)
{
    // A plain number is used after trimming, but never less than 1: "0.2" gives 1 and "2.5" stays
    // 2.5. No header, a negative, an exponent, inf, nan or a date gives 5.
    const std::vector<std::pair<std::optional<QString>, double>> waits{
        {QStringLiteral("2.5"), 2.5}, {QStringLiteral("0"), 1},   {QStringLiteral("0.2"), 1},
        {QStringLiteral("120"), 120}, {QStringLiteral(" 7 "), 7}, {std::nullopt, 5},
        {QStringLiteral("inf"), 5},   {QStringLiteral("nan"), 5}, {QStringLiteral("-3"), 5},
        {QStringLiteral("1e3"), 5},   {QStringLiteral("Wed, 21 Oct 2026 07:28:00 GMT"), 5},
    };
    for (const auto& [header, seconds] : waits) {
        EXPECT_EQ(retryAfterSeconds(header), seconds) << header.value_or(QStringLiteral("<none>")).toStdString();
    }
    // The message is passed on with its spaces; a blank body or broken JSON falls back to
    // http_403, and plain text is used as it stands.
    EXPECT_EQ(forbiddenReason(R"({"error":{"message":"  spaced  "}})"), QStringLiteral("  spaced  "));
    EXPECT_EQ(forbiddenReason("{broken"), QStringLiteral("http_403"));
    EXPECT_EQ(forbiddenReason(" \n "), QStringLiteral("http_403"));
    EXPECT_EQ(forbiddenReason("User not registered"), QStringLiteral("User not registered"));
}

TEST(SpotifyWebAPIPolicyTest, WhatEachOutcomeMeans)
{
    struct Row {
        int status;
        int attempt;
        bool refreshForced;
        Kind kind;
        // Set for the failing rows only, because the other kinds have no error worth comparing.
        std::optional<SpotifyAPIError> error;
    };
    // A 401 turns on refreshForced and not on the attempt: unforced it asks for a refresh even at
    // attempt 3, forced it fails at attempt 2. A 5xx pauses at attempts 1 and 2 and fails at 3.
    // Codes such as 302, 410 and 100 fail at the first attempt.
    const std::vector<Row> rows{
        {200, 1, false, Kind::done, {}},
        {204, 3, true, Kind::done, {}},
        {401, 1, false, Kind::refreshAndRetry, {}},
        {401, 3, false, Kind::refreshAndRetry, {}},
        {401, 2, true, Kind::fail, SpotifyAPIError::reconnectRequired()},
        {500, 1, false, Kind::retryAfterPause, {}},
        {599, 2, false, Kind::retryAfterPause, {}},
        {503, 3, false, Kind::fail, SpotifyAPIError::transient(QStringLiteral("http_503"))},
        {302, 1, false, Kind::fail, SpotifyAPIError::transient(QStringLiteral("http_302"))},
        {410, 1, false, Kind::fail, SpotifyAPIError::transient(QStringLiteral("http_410"))},
        {100, 1, false, Kind::fail, SpotifyAPIError::transient(QStringLiteral("http_100"))},
        {429, 1, false, Kind::fail, SpotifyAPIError::rateLimited(5)},
    };
    for (const Row& row : rows) {
        // No Retry-After value is passed, which is why the 429 row expects the fallback of 5.
        const Step step = judgeStatus(row.status, std::nullopt, {}, row.attempt, row.refreshForced);
        EXPECT_EQ(step.kind, row.kind) << row.status << " attempt " << row.attempt;
        if (row.error) {
            EXPECT_EQ(step.error, *row.error) << row.status;
        }
    }
    // Transport failures follow the same limit as 5xx answers: attempt 2 still pauses, attempt 3
    // fails and keeps the given text.
    EXPECT_EQ(judgeTransportFailure(QStringLiteral("x"), 2).kind, Kind::retryAfterPause);
    EXPECT_EQ(judgeTransportFailure(QStringLiteral("x"), 3).error, SpotifyAPIError::transient(QStringLiteral("x")));

    EXPECT_EQ(retryPause(1, 0), Clock::Duration(500));
    EXPECT_EQ(retryPause(1, 1), Clock::Duration(900));
    // The second argument adds a share of 400 to a base that grows with the attempt: 500 for the
    // first, 1500 for the second. So 0.25 gives 1500 + 100 = 1600, and NaN adds nothing.
    EXPECT_EQ(retryPause(2, 0.25), Clock::Duration(1600));
    EXPECT_EQ(retryPause(2, std::nan("")), Clock::Duration(1500));

    EXPECT_TRUE(isRetiredEndpoint(SpotifyAPIError::transient(QStringLiteral("http_410"))));
    EXPECT_FALSE(isRetiredEndpoint(SpotifyAPIError::transient(QStringLiteral("http_500"))));
    // A forbidden error does not count as a retired endpoint here, although its text looks like a
    // status code.
    EXPECT_FALSE(isRetiredEndpoint(SpotifyAPIError::forbidden(QStringLiteral("http_404"))));
}

} // namespace
} // namespace larkspin
