/*
 * Runs the YouTube service over real HTTP against loopback servers and checks what it sends, what
 * it makes of the answers and what it records in the search allowance. Each test scripts routes on
 * the backend or the fake Google server, calls the service and waits for the task, then looks at
 * the result and the recorded requests. Access tokens come from refreshing a grant that the
 * fixture puts into a fake keychain. The manual clock drives timeouts and day keys. The service is
 * built over the sign-in service and the allowance, so it is replaced and torn down before them.
 */
#include "signin/KeychainStore.h"
#include "sources/youtube/YouTubeAPIService.h"
#include "sources/youtube/YouTubeSearchAllowance.h"
#include "tests/sources/youtube/GoogleWorld.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/TempAppFolders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::jsonReply;
using test::LoopbackHttpServer;
using test::Pending;
using test::tokenAnswer;
using ErrorKind = YouTubeError::Kind;
using Refusal = YouTubeSearchFallbackPolicy::Refusal;

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// Passing an empty address leaves the track without a picture of its own, so the service builds
// one from the video id.
QJsonObject thumbs(const char* high) { return {{"high", QJsonObject{{"url", QLatin1String(high)}}}}; }

// A null videoId leaves the key out and an empty one writes it empty; a search has to skip both.
// Search nests the id in an object, while liked videos carry it as a plain string.
QJsonObject searchItem(const char* videoId, const char* title, const char* channel)
{
    QJsonObject id{{"kind", "youtube#video"}};
    if (videoId) {
        id.insert("videoId", QLatin1String(videoId));
    }
    return {{"id", id},
            {"snippet", QJsonObject{{"title", QLatin1String(title)}, {"channelTitle", QLatin1String(channel)},
                                    {"thumbnails", thumbs("")}}}};
}

// Carries two channel names so that a test can tell which one becomes the artist: the video
// owner's, not the one in channelTitle.
QJsonObject entry(const char* videoId, const char* title)
{
    return {{"snippet", QJsonObject{{"title", QLatin1String(title)},
                                    {"channelTitle", "Mine"},
                                    {"videoOwnerChannelTitle", "Owner"},
                                    {"thumbnails", thumbs("https://img/x.jpg")},
                                    {"resourceId", QJsonObject{{"videoId", QLatin1String(videoId)}}}}}};
}

// No value leaves nextPageToken out, which ends the paging; an empty string still writes the key,
// a separate case for the service.
QJsonObject page(QJsonArray items, std::optional<QString> next = std::nullopt)
{
    QJsonObject object{{"items", items}};
    if (next) {
        object.insert("nextPageToken", *next);
    }
    return object;
}

class YouTubeAPIServiceTest : public test::TempAppFolders, protected test::GoogleWorld {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        // The fake keychain has to be in place before a service looks for the grant. The backend
        // refreshes it to access-b and Google's endpoint to access-g, so a token shows which road
        // it came by.
        KeychainStore::setBackend(keychain);
        keepGrant(*keychain);
        google.on(QStringLiteral("/token"), jsonReply(200, tokenAnswer("access-g")));
        useBackend({backendBase()});
    }
    void TearDown() override
    {
        // The catalogue goes first because it was built over *oauth. The keychain backend is set
        // through a static call and would outlive this fixture, so it is cleared for the next
        // test.
        api.reset();
        oauth.reset();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    // The backend's base addresses in order; none goes straight to the Data API.
    void useBackend(QStringList bases)
    {
        // Dropped before makeService replaces the sign-in service it was built over. The store and
        // the allowance stay, so a kept grant and recorded refusals carry over to the new pair.
        api.reset();
        makeService(bases);
        api = makeCatalogue(allowance, bases);
    }

    template <typename T>
    T run(QCoro::Task<T> task)
    {
        Pending<T> pending(std::move(task));
        // EXPECT, since gtest's ASSERT returns without a value and so needs a void function.
        EXPECT_TRUE(pending.finish());
        return std::move(*pending.result);
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    YouTubeSearchAllowance allowance;
    std::unique_ptr<YouTubeAPIService> api;
};

TEST_F(YouTubeAPIServiceTest, SearchSendsTheQueryAndKeepsTheAllowance)
{
    // The title needs two steps: &amp;quot; turns into &quot; once &amp; is decoded, and then into
    // a quotation mark. Of the three items one survives, as the others have no id or an empty one.
    // The count is padded with spaces and still reads as 3.
    backend.on(QStringLiteral("/api/youtube/search"),
               jsonReply(200,
                         json(page({searchItem("v1", "Tom &amp;quot;n&amp; Jerry &#39;&lt;3&gt;", "A &amp; B"),
                                    searchItem(nullptr, "A channel", "C"), searchItem("", "Empty id", "C")})),
                         {{"X-Larkspin-Searches-Remaining", " 3 "}}));

    // A query of nothing but white space is answered locally: no request goes out and the
    // allowance is not touched.
    EXPECT_EQ(run(api->search(QStringLiteral(" \n "))).value(), QList<Track>{});
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_EQ(allowance.state(), YouTubeSearchFallbackPolicy::Allowance{});

    // Trimming the front leaves 11 characters before the 130 x, 141 in all; the query sent is cut
    // to 120, so 109 x remain.
    const YouTubeResult<QList<Track>> found = run(api->search(QStringLiteral("  C++ & tips ") + QString(130, u'x')));
    ASSERT_TRUE(found) << found.error().kindName().toStdString();
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(found->at(0), (Track{QStringLiteral("v1"), QStringLiteral("Tom \"n& Jerry '<3>"), QStringLiteral("A & B"),
                                   QStringLiteral("https://thumbs/vi/v1/hqdefault.jpg"), QString(),
                                   QStringLiteral("v1"), QString()}));
    const auto sent = backend.requestsTo(QStringLiteral("/api/youtube/search"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].headers.value("authorization"), "Bearer access-b");
    const QString query = sent[0].url.query(QUrl::FullyEncoded);
    // Both + and & must be escaped, or the server would read spaces for the one and a new
    // parameter for the other.
    EXPECT_TRUE(query.startsWith(QLatin1String("part=snippet&type=video&maxResults=10&q=C%2B%2B%20%26%20tips%20")))
        << query.toStdString();
    EXPECT_EQ(QUrlQuery(sent[0].url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).size(), 120);
    EXPECT_EQ(allowance.state().remaining, 3);
    EXPECT_EQ(allowance.state().refusal(clock.now()), std::nullopt);
}

TEST_F(YouTubeAPIServiceTest, FailedSearchesAreRecordedAsTheirRefusal)
{
    // kind is what the caller gets; sticky is the refusal the allowance still reports afterwards,
    // and remaining the count it has kept.
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply reply;
        ErrorKind kind;
        std::optional<Refusal> sticky;
        std::optional<int> remaining;
    };
    // The error and the record are separate. The 500 answer is a plain requestFailed, yet its
    // count of 0 leaves a personal limit behind. A count of 37 is kept as 25, the upper bound, and
    // is read even though the body is not JSON.
    const Case cases[] = {
        {"user quota", jsonReply(429, R"({"error":"quota_exceeded","scope":"user"})"), ErrorKind::quotaLimited,
         Refusal::personalLimit, std::nullopt},
        {"shared quota", jsonReply(403, R"({"error":"dailyLimitExceeded"})"), ErrorKind::quotaLimited, Refusal::sharedLimit,
         std::nullopt},
        {"a page instead of JSON, count still read", jsonReply(200, "<html>portal</html>", {{"X-Larkspin-Searches-Remaining", "37"}}),
         ErrorKind::requestFailed, std::nullopt, 25},
        {"the count on an error answer", jsonReply(500, R"({"message":"Boom"})", {{"X-Larkspin-Searches-Remaining", "0"}}),
         ErrorKind::requestFailed, Refusal::personalLimit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        allowance.reset();
        backend.on(QStringLiteral("/api/youtube/search"), c.reply);
        const YouTubeResult<QList<Track>> result = run(api->search(QStringLiteral("song")));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_EQ(allowance.state().refusal(clock.now()), c.sticky);
        EXPECT_EQ(allowance.state().remaining, c.remaining);
        EXPECT_EQ(allowance.state().day, YouTubeSearchFallbackPolicy::dayKey(clock.now()));
    }

    // A silent search gives up after 10 s on the clock; nothing sticks.
    allowance.reset();
    LoopbackHttpServer::Reply silent;
    silent.hold = true;
    backend.on(QStringLiteral("/api/youtube/search"), silent);
    Pending<YouTubeResult<QList<Track>>> slow(api->search(QStringLiteral("song")));
    // Four table rows and this search make five requests. The clock may move only after the
    // request has arrived, when the search is already waiting; no real ten seconds pass.
    ASSERT_TRUE(test::waitUntil([this] { return backend.requestsTo(QStringLiteral("/api/youtube/search")).size() == 5; }));
    clock.advance(10s);
    ASSERT_TRUE(slow.finish());
    EXPECT_EQ(slow.result->error(), YouTubeError::urlLoading(UrlErrorCode::timedOut, QStringLiteral("The request timed out.")));
    // The attempt leaves its day behind but no refusal, unlike the cancelled search below, which
    // must leave the allowance as it was after the reset.
    EXPECT_TRUE(allowance.state().day.has_value());
    EXPECT_EQ(allowance.state().refusal(clock.now()), std::nullopt);

    // A superseded search is dropped without a trace.
    allowance.reset();
    std::stop_source stop;
    Pending<YouTubeResult<QList<Track>>> superseded(api->search(QStringLiteral("song"), stop.get_token()));
    ASSERT_TRUE(test::waitUntil([this] { return backend.requestsTo(QStringLiteral("/api/youtube/search")).size() == 6; }));
    stop.request_stop();
    ASSERT_TRUE(superseded.finish());
    EXPECT_TRUE(YouTubeRequestPolicy::isCancellation(superseded.result->error()));
    EXPECT_EQ(allowance.state(), YouTubeSearchFallbackPolicy::Allowance{});
    // Two searches were left unanswered on purpose; their replies are let go before the test
    // carries on.
    backend.releaseHeld();

    // Without a grant the search stands for a sign-in, which is not remembered.
    QCoro::waitFor(api->signOut());
    const YouTubeResult<QList<Track>> signedOut = run(api->search(QStringLiteral("song")));
    // The refusal is worked out from the error itself, while the allowance stays free of one, so
    // signing in again is enough to search.
    EXPECT_EQ(YouTubeRequestPolicy::searchRefusal(signedOut.error()), Refusal::signIn);
    EXPECT_EQ(allowance.state().refusal(clock.now()), std::nullopt);
}

TEST_F(YouTubeAPIServiceTest, LikedVideosStopAfterFourPagesOnEitherRoad)
{
    const QJsonArray items{QJsonObject{{"id", "v"}, {"snippet", QJsonObject{{"title", "T &amp; U"}, {"thumbnails", QJsonObject{}}}}},
                           QJsonObject{{"id", ""}, {"snippet", QJsonObject{{"title", "skipped"}, {"thumbnails", QJsonObject{}}}}}};
    // Captured by reference, so the handlers on both servers count into the same variable, which
    // is set back to 0 for each road.
    int served = 0;
    const auto endless = [&served, items](const LoopbackHttpServer::Request&) {
        return jsonReply(200, json(page(items, QStringLiteral("p%1").arg(++served))));
    };
    backend.on(QStringLiteral("/api/youtube/liked"), endless);
    google.on(QStringLiteral("/youtube/v3/videos"), endless);
    for (const bool viaBackend : {true, false}) {
        SCOPED_TRACE(viaBackend ? "backend" : "direct");
        useBackend(viaBackend ? QStringList{backendBase()} : QStringList{});
        served = 0;
        const YouTubeResult<QList<Track>> liked = run(api->fetchTracks(QStringLiteral("yt-liked")));
        ASSERT_TRUE(liked) << liked.error().kindName().toStdString();
        // Each page offers another token, so just the limit ends the loop. The requests carry no
        // token, then p1, p2 and p3; p4 is offered but not followed. One of the two items on a
        // page has an empty id, which leaves 4 tracks.
        EXPECT_EQ(served, 4);
        ASSERT_EQ(liked->size(), 4);
        EXPECT_EQ(liked->at(0).title, QStringLiteral("T &amp; U")) << "no entity decoding outside search";
        EXPECT_EQ(liked->at(0).thumbnailURL, QStringLiteral("https://thumbs/vi/v/hqdefault.jpg"));
        const auto& sentTo = viaBackend ? backend : google;
        const auto requests = sentTo.requestsTo(viaBackend ? QStringLiteral("/api/youtube/liked")
                                                           : QStringLiteral("/youtube/v3/videos"));
        ASSERT_GE(requests.size(), 4);
        EXPECT_EQ(requests.last().url.query(), QStringLiteral("part=snippet&myRating=like&maxResults=50&pageToken=p3"));
        // Checks the prefix alone, so a token from either refresh answer will do.
        EXPECT_TRUE(requests.last().headers.value("authorization").startsWith("Bearer access-"));
    }
}

TEST_F(YouTubeAPIServiceTest, PlaylistsWithAllTheirItems)
{
    backend.on(QStringLiteral("/api/youtube/playlists"), [](const LoopbackHttpServer::Request& request) {
        const bool second = QUrlQuery(request.url).hasQueryItem(QStringLiteral("pageToken"));
        QJsonObject a{{"id", second ? "PL2" : "PL1"}, {"snippet", QJsonObject{{"title", second ? "Two" : "One"}, {"thumbnails", QJsonObject{}}}}};
        return jsonReply(200, json(page({a}, second ? std::nullopt : std::optional<QString>(QStringLiteral("n")))));
    });
    backend.on(QStringLiteral("/api/youtube/playlistItems"), [](const LoopbackHttpServer::Request& request) {
        const QUrlQuery query(request.url);
        // PL1 has five entries on two pages and keeps three. Titles of private and deleted videos
        // are recognised in any case and, as with the deleted one, inside a longer title.
        if (query.queryItemValue(QStringLiteral("playlistId")) == QLatin1String("PL1")) {
            if (!query.hasQueryItem(QStringLiteral("pageToken"))) {
                return jsonReply(200, json(page({entry("a", "Song A"), entry("p", "Private Video"),
                                                 entry("a", "Song A")},
                                                QStringLiteral("t2"))));
            }
            return jsonReply(200, json(page({entry("d", "this DELETED VIDEO is gone"), entry("b", "Song B")})));
        }
        return jsonReply(200, json(page({entry("c", "Song C")})));
    });
    const YouTubeResult<QList<Playlist>> lists = run(api->fetchPlaylistsWithItems());
    ASSERT_TRUE(lists) << lists.error().kindName().toStdString();
    ASSERT_EQ(lists->size(), 2);
    EXPECT_EQ(lists->at(0).title, QStringLiteral("One"));
    EXPECT_EQ(lists->at(0).thumbnailURL, QString()) << "no fallback for a playlist";
    ASSERT_EQ(lists->at(0).items.size(), 3);
    EXPECT_EQ(lists->at(0).items[0], lists->at(0).items[1]) << "the same video twice stays twice";
    EXPECT_EQ(lists->at(0).items[2].title, QStringLiteral("Song B"));
    EXPECT_EQ(lists->at(0).items[2].artist, QStringLiteral("Owner"));
    EXPECT_EQ(lists->at(1).items.size(), 1);
    // The manual clock counts milliseconds, the playlist keeps seconds.
    EXPECT_EQ(lists->at(1).fetchedAt, double(clock.nowMs()) / 1000.0);
    // Five data requests, two for the list, two for PL1 and one for PL2, share a single refresh.
    EXPECT_EQ(backend.requestsTo(QStringLiteral("/api/oauth/refresh")).size(), 1) << "one token per call";

    // Any failure fails the whole call.
    backend.on(QStringLiteral("/api/youtube/playlistItems"), [](const LoopbackHttpServer::Request& request) {
        // PL1 still loads, but its items are not handed out once PL2 fails. The 403 is no quota
        // error here, because its code is forbidden, and the message becomes the reason.
        return QUrlQuery(request.url).queryItemValue(QStringLiteral("playlistId")) == QLatin1String("PL2")
                   ? jsonReply(403, R"({"error":"forbidden","message":"No"})")
                   : jsonReply(200, json(page({entry("c", "Song C")})));
    });
    EXPECT_EQ(run(api->fetchPlaylistsWithItems()).error(), YouTubeError::make(ErrorKind::requestFailed, QStringLiteral("No")));
}

TEST_F(YouTubeAPIServiceTest, ABrokenServerCannotPageForEver)
{
    struct Case {
        const char* name;
        std::function<QString(int)> token; // the next page token of answer n
        int requests;
    };
    // A token equal to the one just sent ends the paging: request 1 brings "same", request 2 sends
    // it and gets it again, and there is no third. Tokens that keep changing run into the limit of
    // 200 pages. Either way the tracks gathered so far are a success, not an error.
    const Case cases[] = {
        {"the same token again", [](int) { return QStringLiteral("same"); }, 2},
        {"an empty token", [](int) { return QString(); }, 1},
        {"new tokens without end", [](int n) { return QStringLiteral("t%1").arg(n); }, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int served = 0;
        backend.on(QStringLiteral("/api/youtube/playlistItems"), [&](const LoopbackHttpServer::Request&) {
            ++served;
            return jsonReply(200, json(page({entry("a", "A")}, c.token(served))));
        });
        const YouTubeResult<QList<Track>> items = run(api->fetchTracks(QStringLiteral("PLx")));
        ASSERT_TRUE(items);
        EXPECT_EQ(served, c.requests);
        EXPECT_EQ(items->size(), c.requests);
    }
}

TEST_F(YouTubeAPIServiceTest, ChartsComeOnlyFromTheBackendWithFailover)
{
    LoopbackHttpServer missing;
    // An HTML page under 404 reads as a backend that is not deployed, which sends the chart
    // request on to the next base address.
    missing.setFallback([](const LoopbackHttpServer::Request&) { return jsonReply(404, "<html>no</html>"); });
    backend.on(QStringLiteral("/api/youtube/charts"),
               jsonReply(200, R"({"region":"DE","title":"Top","items":[{"videoId":"v","title":"t","artist":"a","thumbnail":""},
                                  {"videoId":"","title":"x","artist":"y","thumbnail":"z"}]})"));
    // A token in hand: a refresh does not fail over a missing route.
    ASSERT_TRUE(run(oauth->accessToken()));
    // The new services use the same store as before, and the server without routes comes first, so
    // each chart below has to fail over to reach its answer.
    useBackend({missing.baseUrl().toString(), backendBase()});
    const struct {
        QString id;
        QString query;
    } cases[] = {
        {QStringLiteral("yt-chart-"), QString()},
        {QStringLiteral("yt-chart- de "), QStringLiteral("region=DE")},
        {QStringLiteral("yt-chart-deu"), QString()},
    };
    // The part after the prefix is trimmed and put in capitals, so " de " asks for DE. An empty
    // region or the three letters deu are not sent, and the request goes out without a query.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const YouTubeResult<QList<Track>> tracks = run(api->fetchTracks(c.id));
        ASSERT_TRUE(tracks) << tracks.error().kindName().toStdString();
        ASSERT_EQ(tracks->size(), 1);
        EXPECT_EQ(tracks->at(0).thumbnailURL, QStringLiteral("https://thumbs/vi/v/hqdefault.jpg"));
        EXPECT_EQ(backend.requestsTo(QStringLiteral("/api/youtube/charts")).last().url.query(), c.query);
    }

    QCoro::waitFor(api->signOut());
    useBackend({});
    // Nobody is signed in at this point either, so the missing backend is reported ahead of the
    // missing grant.
    EXPECT_EQ(run(api->fetchChart(QStringLiteral("US"))).error(),
              YouTubeError::make(ErrorKind::requestFailed, QStringLiteral("charts_need_backend")));
}

TEST_F(YouTubeAPIServiceTest, HostileAnswersGiveTypedErrors)
{
    LoopbackHttpServer::Reply huge = jsonReply(200, {});
    // One byte more than a page may have, so the cap itself is tested and not just some large
    // size.
    huge.chunkedBytes = YouTubeAPIService::maxPageBytes + 1;
    LoopbackHttpServer::Reply dropped;
    dropped.drop = true;
    // Failures of the transfer, including a body past the cap, come back as urlLoading; bodies
    // that arrive but cannot be read as a page are requestFailed. A number as id fails the whole
    // page, whereas an empty id would just drop its item.
    const struct {
        const char* name;
        LoopbackHttpServer::Reply reply;
        ErrorKind kind;
    } cases[] = {
        {"past the cap", huge, ErrorKind::urlLoading},
        {"wrong kinds", jsonReply(200, R"({"items":[{"id":5,"snippet":{}}]})"), ErrorKind::requestFailed},
        {"null where required", jsonReply(200, R"({"items":null})"), ErrorKind::requestFailed},
        {"deep nesting", jsonReply(200, QByteArray(100000, '[')), ErrorKind::requestFailed},
        {"invalid UTF-8", jsonReply(200, "{\"items\":[],\"nextPageToken\":\"\xc3\x28\"}"), ErrorKind::requestFailed},
        {"closed mid-way", dropped, ErrorKind::urlLoading},
        {"401 from the backend", jsonReply(401, R"({"error_description":"expired"})"), ErrorKind::notAuthorized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend.on(QStringLiteral("/api/youtube/liked"), c.reply);
        const YouTubeResult<QList<Track>> result = run(api->fetchLikedVideos());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind);
    }
    // The 401 came from a data route and says nothing final about the grant, so the stored one
    // must still be there.
    EXPECT_EQ(keychain->item(store.service(), QStringLiteral("google_refresh_token")), QByteArray("1//grant"));
}

TEST_F(YouTubeAPIServiceTest, SignInAndSignOutStartTheAllowanceAfresh)
{
    // A count of 0 stands for a used-up personal limit, so there is something for the sign-out to
    // clear.
    allowance.update([this](YouTubeSearchFallbackPolicy::Allowance& a) { a.noteRemaining(0, clock.now()); });
    QCoro::waitFor(api->signOut());
    EXPECT_EQ(allowance.state(), YouTubeSearchFallbackPolicy::Allowance{});
    QCoro::waitFor(api->signOut()); // nothing stored: still fine

    backend.on(QStringLiteral("/api/oauth/exchange"), jsonReply(200, tokenAnswer("a", QStringLiteral("1//new"))));
    allowance.update([this](YouTubeSearchFallbackPolicy::Allowance& a) { a.noteRefusal(Refusal::sharedLimit, clock.now()); });
    // Started in the background, because sign-in waits for the browser's redirect; waiting for it
    // here would block before answerConsent could send one.
    Pending<YouTubeResult<void>> signIn(api->signIn());
    ASSERT_EQ(answerConsent(QStringLiteral("code=c")), QString());
    ASSERT_TRUE(signIn.finish());
    // finish() tells just that the task ended; this checks that the sign-in succeeded.
    ASSERT_TRUE(*signIn.result);
    EXPECT_EQ(allowance.state(), YouTubeSearchFallbackPolicy::Allowance{});
}

} // namespace
} // namespace larkspin
