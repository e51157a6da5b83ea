/*
 * Drives SpotifyWebAPI over real loopback HTTP and checks its requests, error mapping, retries,
 * limits, endpoint changes and cancellation. A call asks the token provider below, reaches
 * server_, and gets either a reply queued with fake_.script() or the fake's usual answer. Network
 * traffic runs in real time, whereas pauses and timeouts pass only through advance(). Many checks
 * rely on this: a call that finishes while the clock stands still cannot have sat through a retry
 * pause. Request counts, token asks and logs add up within a test unless it clears them.
 */
#include "sources/spotify/SpotifyWebAPI.h"

#include "core/async/ManualClock.h"
#include "tests/support/FakeSpotifyWebAPI.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::FakeSpotifyWebAPI;
using test::LoopbackHttpServer;

// The client against the Web API fake, with a scripted token provider, the
// jitter fixed at half its range and time on a manual clock.
class SpotifyWebAPITest : public ::testing::Test {
protected:
    // The client is built in the body, when the members its configuration uses already exist. The
    // lambdas capture this, so they see later changes to tokenFailure_.
    SpotifyWebAPITest()
    {
        api_ = std::make_unique<SpotifyWebAPI>(SpotifyWebAPI::Config{
            fake_.apiBase(), network_, clock_,
            [this](bool force) -> QCoro::Task<SpotifyResult<QString>> {
                // Noted before the failure check, so an ask that fails is recorded too.
                tokenAsks_ << force;
                if (tokenFailure_) {
                    co_return spotifyFailure(*tokenFailure_);
                }
                // The two names let a test tell from the authorization header whether a request
                // used the ordinary token or a forced refresh.
                co_return force ? QStringLiteral("FRESH") : QStringLiteral("CACHED");
            },
            [] { return 0.5; }, [this](const QString& m) { logs_ << m; }});
    }

    template <typename T>
    T finish(QCoro::Task<T> task)
    {
        EXPECT_TRUE(test::waitUntil([&] { return task.isReady(); }, 10000));
        return QCoro::waitFor(std::move(task));
    }
    // Waits until the server has seen n requests and the client sits in its
    // pause (the one timer left).
    void waitForPause(int requests)
    {
        // The number is the total since the test began, not since the last call. Waiting for the
        // timer as well ensures that the pause has begun before the clock moves.
        EXPECT_TRUE(test::waitUntil([&] { return server_.requests().size() == requests && clock_.pendingTimers() == 1; }));
    }
    // Handles waiting events first, so that timers about to be set exist when the clock moves, and
    // again afterwards, so that code woken by the clock can run on.
    void advance(Clock::Duration d)
    {
        QCoreApplication::processEvents();
        clock_.advance(d);
        QCoreApplication::processEvents();
    }

    // fake_ is built on server_, so the server comes first. api_ stands last and is destroyed
    // first, while the network, the clock and the log it uses still exist.
    LoopbackHttpServer server_;
    FakeSpotifyWebAPI fake_{server_};
    QNetworkAccessManager network_;
    ManualClock clock_;
    QList<bool> tokenAsks_;
    std::optional<SpotifyAPIError> tokenFailure_;
    QStringList logs_;
    std::unique_ptr<SpotifyWebAPI> api_;
};

TEST_F(SpotifyWebAPITest, RequestsCarryTheTokenAndTheirQueries)
{
    const SpotifyResult<SpotifyUserProfile> profile = finish(api_->currentUserProfile());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->id, QStringLiteral("user-1"));
    const LoopbackHttpServer::Request me = server_.requests().last();
    EXPECT_EQ(me.target, QByteArray("/v1/me")) << "no query part at all";
    EXPECT_EQ(me.headers.value("authorization"), QByteArray("Bearer CACHED"));
    EXPECT_FALSE(me.headers.contains("content-type"));

    // Every reserved mark of a query reaches the server as itself.
    const QString query = QStringLiteral("AC/DC & \"C++\" #1 =50% caf\u00e9");
    fake_.searchResults = {FakeSpotifyWebAPI::track(FakeSpotifyWebAPI::trackID(1), QStringLiteral("Song"))};
    const SpotifyResult<QList<SpotifyTrackObject>> found = finish(api_->searchTracks(query));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 1);
    const LoopbackHttpServer::Request search = server_.requests().last();
    EXPECT_EQ(FakeSpotifyWebAPI::query(search, QStringLiteral("q")), query);
    // Dropping the part before the first "&" removes the search text, whose own "&" is encoded and
    // cannot split the query early.
    EXPECT_EQ(search.url.query(QUrl::FullyEncoded).section(QLatin1Char('&'), 1),
              QStringLiteral("type=track&limit=10"));

    // Writes carry the JSON content type and no body; any 2xx body is success.
    fake_.script(QStringLiteral("PUT /v1/me/tracks"), {FakeSpotifyWebAPI::json("not json at all")});
    EXPECT_TRUE(finish(api_->saveTrack(QStringLiteral("abc"))));
    const LoopbackHttpServer::Request put = server_.requests().last();
    EXPECT_EQ(put.method, QByteArray("PUT"));
    EXPECT_EQ(put.headers.value("content-type"), QByteArray("application/json"));
    EXPECT_TRUE(put.body.isEmpty());
    EXPECT_TRUE(finish(api_->removeSavedTrack(QStringLiteral("abc"))));
    EXPECT_EQ(server_.requests().last().method, QByteArray("DELETE"));
    EXPECT_EQ(FakeSpotifyWebAPI::query(server_.requests().last(), QStringLiteral("ids")), QStringLiteral("abc"));

    // An empty check asks nobody.
    const qsizetype before = server_.requests().size();
    tokenAsks_.clear();
    EXPECT_EQ(finish(api_->savedStates({})), SpotifyResult<QList<bool>>(QList<bool>{}));
    EXPECT_EQ(server_.requests().size(), before);
    EXPECT_TRUE(tokenAsks_.isEmpty());
}

TEST_F(SpotifyWebAPITest, RefusalsAndRateLimits)
{
    struct Row {
        FakeSpotifyWebAPI::Reply reply;
        SpotifyAPIError expected;
    };
    // Builds a 429 reply with the given Retry-After header; the row without the header uses
    // status(429) directly.
    const auto limited = [](QByteArray retryAfter) {
        return FakeSpotifyWebAPI::status(429, {}, {{"Retry-After", retryAfter}});
    };
    const QByteArray longText(300, 'r');
    // The 429 rows fix the wait: fractions are kept, 0 is raised to 1 s, 120 is not capped, and a
    // value that is infinite, a date or absent gives 5 s. In the 403 rows a JSON message or plain
    // text becomes the reason, trimmed and cut from 300 to 240 characters; HTML, a missing
    // message, an empty body or broken UTF-8 gives "http_403". The last two rows are successful
    // replies that cannot be decoded: a number where the id should be text, and a byte pair that
    // is not UTF-8.
    const std::vector<Row> rows{
        {limited("2.5"), SpotifyAPIError::rateLimited(2.5)},
        {limited("0"), SpotifyAPIError::rateLimited(1)},
        {limited("120"), SpotifyAPIError::rateLimited(120)},
        {limited("inf"), SpotifyAPIError::rateLimited(5)},
        {limited("Wed, 21 Oct 2026 07:28:00 GMT"), SpotifyAPIError::rateLimited(5)},
        {FakeSpotifyWebAPI::status(429), SpotifyAPIError::rateLimited(5)},
        {FakeSpotifyWebAPI::status(403, R"({"error":{"status":403,"message":"Premium required"}})"),
         SpotifyAPIError::forbidden(QStringLiteral("Premium required"))},
        {FakeSpotifyWebAPI::status(403, "<html>Forbidden</html>"), SpotifyAPIError::forbidden(QStringLiteral("http_403"))},
        {FakeSpotifyWebAPI::status(403, R"({"error":{"status":403}})"), SpotifyAPIError::forbidden(QStringLiteral("http_403"))},
        {FakeSpotifyWebAPI::status(403), SpotifyAPIError::forbidden(QStringLiteral("http_403"))},
        {FakeSpotifyWebAPI::status(403, "  " + longText + "\n"),
         SpotifyAPIError::forbidden(QString::fromLatin1(longText.left(240)))},
        {FakeSpotifyWebAPI::status(403, "\xff\xfe bad"), SpotifyAPIError::forbidden(QStringLiteral("http_403"))},
        {FakeSpotifyWebAPI::status(404), SpotifyAPIError::transient(QStringLiteral("http_404"))},
        {FakeSpotifyWebAPI::status(400), SpotifyAPIError::transient(QStringLiteral("http_400"))},
        {FakeSpotifyWebAPI::json("{\"id\": 7}"), SpotifyAPIError::transient(QStringLiteral("decode_failed"))},
        {FakeSpotifyWebAPI::json("{\"id\":\"\xc3\x28\"}"), SpotifyAPIError::transient(QStringLiteral("decode_failed"))},
    };
    // The rows share one client and the clock never moves, so this also shows that a rate limit
    // from one row does not hold back the request of the next.
    for (const Row& row : rows) {
        fake_.script(QStringLiteral("GET /v1/me"), {row.reply});
        const qsizetype before = server_.requests().size();
        const SpotifyResult<SpotifyUserProfile> profile = finish(api_->currentUserProfile());
        ASSERT_FALSE(profile) << row.reply.body.constData();
        EXPECT_EQ(profile.error(), row.expected) << profile.error().description().toStdString();
        EXPECT_EQ(server_.requests().size(), before + 1) << "one request, no retry";
    }
}

TEST_F(SpotifyWebAPITest, RedirectsAreAnswersAndNeverFollowed)
{
    // A second server on a port of its own, so that a followed redirect would show up as a request
    // there.
    LoopbackHttpServer other;
    fake_.script(QStringLiteral("GET /v1/me"),
                 {FakeSpotifyWebAPI::status(302, {}, {{"Location", other.url(QStringLiteral("/v1/me")).toEncoded()}})});
    const SpotifyResult<SpotifyUserProfile> profile = finish(api_->currentUserProfile());
    EXPECT_EQ(profile.error(), SpotifyAPIError::transient(QStringLiteral("http_302")));
    EXPECT_TRUE(other.requests().isEmpty()) << "the token never reached the other port";
}

TEST_F(SpotifyWebAPITest, AnUnauthorisedAnswerForcesOneRefresh)
{
    // Two refusals are queued because the first is answered with a forced token and a second
    // attempt; only when that is refused too does the call ask for a reconnect.
    fake_.script(QStringLiteral("GET /v1/me"), {FakeSpotifyWebAPI::status(401), FakeSpotifyWebAPI::status(401)});
    EXPECT_EQ(finish(api_->currentUserProfile()).error(), SpotifyAPIError::reconnectRequired());
    EXPECT_EQ(tokenAsks_, (QList<bool>{false, true}));
    ASSERT_EQ(server_.requests().size(), 2);
    EXPECT_EQ(server_.requests()[1].headers.value("authorization"), QByteArray("Bearer FRESH"));

    tokenAsks_.clear();
    // With a single 401 queued, the second attempt gets the fake's usual answer and the call
    // succeeds.
    fake_.script(QStringLiteral("GET /v1/me"), {FakeSpotifyWebAPI::status(401)});
    EXPECT_TRUE(finish(api_->currentUserProfile()));
    EXPECT_EQ(tokenAsks_, (QList<bool>{false, true}));

    // A token provider's failure stops the call before any request.
    tokenFailure_ = SpotifyAPIError::reconnectRequired();
    const qsizetype before = server_.requests().size();
    EXPECT_EQ(finish(api_->currentUserProfile()).error(), SpotifyAPIError::reconnectRequired());
    // The count is unchanged: without a token nothing is sent.
    EXPECT_EQ(server_.requests().size(), before);
}

TEST_F(SpotifyWebAPITest, ServerErrorsAreRetriedTwiceAfterTheirPauses)
{
    // Three replies cover the first attempt and both retries, so the call runs out of attempts on
    // a 503.
    fake_.script(QStringLiteral("GET /v1/me"),
                 {FakeSpotifyWebAPI::status(503), FakeSpotifyWebAPI::status(503), FakeSpotifyWebAPI::status(503)});
    QCoro::Task<SpotifyResult<SpotifyUserProfile>> call = api_->currentUserProfile();
    waitForPause(1);
    // The full pause is 500 + 0.5 × 400 = 700 ms. Stopping at 699 shows that the retry is not
    // early, and the next millisecond sets it off.
    advance(699ms); // 0.5 s and half of the 0.4 s jitter
    EXPECT_EQ(server_.requests().size(), 1);
    advance(1ms);
    waitForPause(2);
    // The second pause is longer, 1700 ms, and is tested at its edge in the same way.
    advance(1699ms);
    EXPECT_EQ(server_.requests().size(), 2);
    advance(1ms);
    EXPECT_EQ(finish(std::move(call)).error(), SpotifyAPIError::transient(QStringLiteral("http_503")));
    EXPECT_EQ(server_.requests().size(), 3);
    // Each attempt asks for the token anew, but unforced: a server error says nothing against the
    // token.
    EXPECT_EQ(tokenAsks_, (QList<bool>{false, false, false}));

    // A success on the third attempt is the answer.
    fake_.script(QStringLiteral("GET /v1/me"), {FakeSpotifyWebAPI::status(500), FakeSpotifyWebAPI::status(502)});
    QCoro::Task<SpotifyResult<SpotifyUserProfile>> recovering = api_->currentUserProfile();
    // Three requests were made above, so the first attempt of this call is the fourth and its
    // retry the fifth.
    waitForPause(4);
    advance(700ms);
    waitForPause(5);
    advance(1700ms);
    EXPECT_TRUE(finish(std::move(recovering)));
    EXPECT_EQ(server_.requests().size(), 6);
}

TEST_F(SpotifyWebAPITest, SlowAndOversizedAnswersEndWithinTheirLimits)
{
    // A reply that never comes is given up after 60 s, then retried.
    FakeSpotifyWebAPI::Reply held = FakeSpotifyWebAPI::json("{}");
    held.hold = true;
    fake_.script(QStringLiteral("GET /v1/me"), {held});
    QCoro::Task<SpotifyResult<SpotifyUserProfile>> call = api_->currentUserProfile();
    // The request must have reached the server before the clock moves, so that the time counted
    // below is spent waiting for the reply.
    EXPECT_TRUE(test::waitUntil([&] { return server_.requests().size() == 1; }));
    advance(59s);
    EXPECT_FALSE(call.isReady());
    advance(1s);
    // Still one request: the timeout has led to a retry pause, not to an immediate second attempt.
    // After 700 ms the retry gets the fake's usual answer.
    waitForPause(1);
    advance(700ms);
    EXPECT_TRUE(finish(std::move(call)));
    server_.releaseHeld();

    // A body past the cap is refused at once, with bounded memory.
    FakeSpotifyWebAPI::Reply huge;
    // One byte over the cap is the smallest body that must be refused. A chunked reply announces
    // no total length, so the client has to count what arrives.
    huge.chunkedBytes = SpotifyWebAPIPolicy::bodyCap + 1;
    fake_.script(QStringLiteral("GET /v1/me/tracks"), {huge});
    // The clock is not advanced, so this error ends the call without a retry pause, unlike the
    // timeout above.
    EXPECT_EQ(finish(api_->likedSongs(0)).error(), SpotifyAPIError::transient(QStringLiteral("response_too_large")));
}

TEST_F(SpotifyWebAPITest, RetiredEndpointsMoveTheirFamilyOnce)
{
    fake_.libraryTracksRetired = true;
    fake_.saved = {QStringLiteral("a1234567"), QStringLiteral("c1234567")};
    const QStringList ids{QStringLiteral("a1234567"), QStringLiteral("b1234567"), QStringLiteral("c1234567")};
    // The answers follow the order of the ids asked for: a and c are saved, b is not. The old path
    // answers 404 first, and the call then repeats itself on the newer one.
    EXPECT_EQ(finish(api_->savedStates(ids)), SpotifyResult<QList<bool>>(QList<bool>{true, false, true}));
    EXPECT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me/tracks/contains")), 1);
    ASSERT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me/library/contains")), 1);
    EXPECT_EQ(FakeSpotifyWebAPI::query(fake_.requests(QStringLiteral("GET"), QStringLiteral("/v1/me/library/contains"))[0],
                                       QStringLiteral("uris")),
              QStringLiteral("spotify:track:a1234567,spotify:track:b1234567,spotify:track:c1234567"));
    EXPECT_EQ(logs_, QStringList{QStringLiteral("spotify endpoint retired (http_404): me/tracks/contains -> "
                                                "me/library/contains")});
    // The second call skips the old path, as the successful answer above has marked this family as
    // moved.
    finish(api_->savedStates(ids));
    EXPECT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me/tracks/contains")), 1) << "straight to the newer";

    // Writes are a family of their own; a newer answer that fails leaves it unmarked.
    fake_.script(QStringLiteral("PUT /v1/me/library"), {FakeSpotifyWebAPI::status(400)});
    EXPECT_EQ(finish(api_->saveTrack(QStringLiteral("d1234567"))).error(),
              SpotifyAPIError::transient(QStringLiteral("http_400")));
    EXPECT_TRUE(finish(api_->saveTrack(QStringLiteral("d1234567"))));
    // Two, because each save began at the old path: the failed newer answer had not marked the
    // family, so the second save had to find out again.
    EXPECT_EQ(fake_.count(QStringLiteral("PUT"), QStringLiteral("/v1/me/tracks")), 2);
    EXPECT_TRUE(fake_.saved.contains(QStringLiteral("d1234567")));
    // Marked now: a 404 of the newer path is final.
    fake_.script(QStringLiteral("DELETE /v1/me/library"), {FakeSpotifyWebAPI::status(404)});
    EXPECT_EQ(finish(api_->removeSavedTrack(QStringLiteral("d1234567"))).error(),
              SpotifyAPIError::transient(QStringLiteral("http_404")));
    // The mark made by a save also covers removal, which goes to the newer path without trying the
    // old one.
    EXPECT_EQ(fake_.count(QStringLiteral("DELETE"), QStringLiteral("/v1/me/tracks")), 0);

    // Playlist items: "/tracks" answers 404, "/items" holds the objects under "item".
    fake_.playlistItems[QStringLiteral("P1")] = {FakeSpotifyWebAPI::track(FakeSpotifyWebAPI::trackID(1), QStringLiteral("One"))};
    const auto page = finish(api_->playlistTracks(QStringLiteral("P1"), 0));
    ASSERT_TRUE(page);
    // toTracks() finds the track although the newer reply keeps it under another key, so callers
    // need not know which path answered.
    EXPECT_EQ(SpotifyWebAPIModels::toTracks(page->items).size(), 1);
    EXPECT_EQ(FakeSpotifyWebAPI::query(fake_.requests(QStringLiteral("GET"), QStringLiteral("/v1/playlists/P1/items"))[0],
                                       QStringLiteral("limit")),
              QStringLiteral("50"));

    // Requests without a family fail on a 404.
    fake_.script(QStringLiteral("GET /v1/me/playlists"), {FakeSpotifyWebAPI::status(404)});
    // The error is the 404 itself, with no second path to try.
    EXPECT_EQ(finish(api_->playlists(0)).error(), SpotifyAPIError::transient(QStringLiteral("http_404")));
}

TEST_F(SpotifyWebAPITest, AStoppedCallEndsAsCancelledWithoutWaiting)
{
    FakeSpotifyWebAPI::Reply held = FakeSpotifyWebAPI::json("{}");
    held.hold = true;
    fake_.script(QStringLiteral("GET /v1/search"), {held});
    std::stop_source stop;
    QCoro::Task<SpotifyResult<QList<SpotifyTrackObject>>> call = api_->searchTracks(QStringLiteral("x"), stop.get_token());
    // Waits until the request is out, so that the stop meets a call still waiting for its reply
    // and not one that has yet to begin.
    EXPECT_TRUE(test::waitUntil([&] { return server_.requests().size() == 1; }));
    stop.request_stop();
    // The clock stands still, so the call ends by the stop and not by its time limit. Although the
    // error is of the transient kind, it is not retried: the count stays at one.
    EXPECT_EQ(finish(std::move(call)).error(), SpotifyAPIError::transient(QStringLiteral("cancelled")));
    EXPECT_EQ(server_.requests().size(), 1);
    // Lets the server finish the reply it still holds, now that the client has stopped waiting for
    // it.
    server_.releaseHeld();
}

} // namespace
} // namespace larkspin
