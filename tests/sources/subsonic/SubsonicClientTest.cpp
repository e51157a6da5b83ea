/*
 * Checks the Subsonic client from the decoding of a response body up to whole requests against a
 * loopback HTTP server. A request needs saved credentials, so signIn comes first; the client then
 * signs the address, sends it, limits size and time, and returns either a decoded body or an error
 * with a kind. Time runs on a manual clock, so the time limit passes only when a test advances it.
 * The later tests cover closing or destroying a client in mid-request, and the longer walks that
 * combine several endpoints.
 */
#include "sources/subsonic/SubsonicClient.h"

#include "signin/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "sources/subsonic/SubsonicResponse.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/TempAppFolders.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QCoroTask>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::LoopbackHttpServer;
using Kind = SubsonicClientError::Kind;

// Wraps members in a successful envelope. They must be complete JSON members without a leading
// comma, since the comma is added here only when there is something to add: ok() ends right after
// the version.
QByteArray ok(const QByteArray& members = {})
{
    return R"({"subsonic-response":{"status":"ok","version":"1.16.1")" + (members.isEmpty() ? "" : "," + members) +
           "}}";
}

TEST(SubsonicResponse, DecodesStrictlyAllOrNothing)
{
    // decodes concerns the shape alone. A "failed" status still decodes, with or without an error
    // object, because turning it into an error is left to the client.
    struct Case {
        const char* body;
        bool decodes;
    };
    // A wrong kind deep inside fails the whole body: a numeric song id, a duration given as text
    // or as 3.5, or openSubsonic given as 1. Unknown status spelling is no problem, as "OK" shows,
    // but a missing status is.
    const Case cases[] = {
        {R"({"subsonic-response":{"status":"ok","version":"1.16.1"}})", true},
        {R"({"subsonic-response":{"status":"OK"}})", true},
        {R"({"subsonic-response":null})", false},
        {R"({"other":{}})", false},
        {R"({"subsonic-response":{"version":"1"}})", false},
        {R"([1,2])", false},
        {"not json", false},
        {R"({"subsonic-response":{"status":"failed","error":{"message":"x"}}})", true},
        {R"({"subsonic-response":{"status":"failed"}})", true},
        {R"({"subsonic-response":{"status":"ok","searchResult3":{"song":[{"id":7}]}}})", false},
        {R"({"subsonic-response":{"status":"ok","searchResult3":{"song":[{"id":"7","duration":"3"}]}}})", false},
        {R"({"subsonic-response":{"status":"ok","searchResult3":{"song":[{"id":"7","duration":3.5}]}}})", false},
        {R"({"subsonic-response":{"status":"ok","openSubsonic":"true"}})", false},
        {R"({"subsonic-response":{"status":"ok","openSubsonic":1}})", false},
        {R"({"subsonic-response":{"status":"ok","playlist":{"id":"1","name":"n","entry":{"id":"x"}}})", false},
        {R"({"subsonic-response":{"status":"ok","playlists":{"playlist":[{"id":"1"}]}}})", false},
        {R"({"subsonic-response":{"status":"ok","artist":{"id":"1"}}})", true},
        {R"({"subsonic-response":{"status":"ok","musicFolders":{"musicFolder":[{"name":"x"}]}}})", false},
        {R"({"subsonic-response":{"status":"ok","lyricsList":{"structuredLyrics":[{"synced":1}]}}})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubsonicResponse::decode(c.body).has_value(), c.decodes) << c.body;
    }
    // One body mixes present, empty and missing parts, because the decoder must keep the last two
    // apart.
    const auto body = SubsonicResponse::decode(
        R"({"subsonic-response":{"status":"ok","starred2":{},"playlist":{"id":"p","name":"n","entry":[]},)"
        R"("searchResult3":{"song":[{"id":"s","duration":215,"coverart":"lower","bitRate":320}]},)"
        R"("lyricsList":{"structuredLyrics":[{"offset":-250,"line":[{"value":"la"}]}]}}})");
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->starred2);
    // An empty starred2 object is present but has no song list, whereas the playlist's empty entry
    // list is present and empty.
    EXPECT_FALSE(body->starred2->song);
    ASSERT_TRUE(body->playlist && body->playlist->entry);
    EXPECT_TRUE(body->playlist->entry->isEmpty());
    const SubsonicSong& song = body->searchResult3->song->first();
    EXPECT_EQ(song.duration, 215);
    EXPECT_FALSE(song.coverArt); // keys match exactly
    // Offsets may be negative, and a lyrics line without a start time decodes with start left
    // unset.
    EXPECT_EQ(body->lyricsList->structuredLyrics->first().offset, -250);
    EXPECT_FALSE(body->lyricsList->structuredLyrics->first().line->first().start);
}

// Gives each test its own folders, fake keychain, server, clock and client. The keychain backend
// is set through a static call, so it is put in place in SetUp and taken out again in TearDown,
// before the folders go.
class SubsonicClientTest : public test::TempAppFolders, protected test::SubsonicTestObjects {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        KeychainStore::setBackend(keychain);
    }
    void TearDown() override
    {
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    // Points the client at the server's /music path, so the replies must be registered under
    // /music/rest. With an API key the client signs by key; without one it uses the name, token
    // and salt. A failed ASSERT here leaves only this helper and not the calling test.
    void signIn(std::optional<QString> apiKey = std::nullopt)
    {
        ASSERT_TRUE(QCoro::waitFor(credentialStore.save(server.url("/music"), "alice", "tok", "salt", apiKey)));
    }

    // The shortest full round trip: it blocks until the reply, an error or the time limit, so it
    // must not be used with a held reply.
    SubsonicResult<SubsonicResponseBody> ping()
    {
        return QCoro::waitFor(client.requestJSON("ping", {}));
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    LoopbackHttpServer server;
    ManualClock clock;
    // Declared after clock because it takes it: members are built in this order and destroyed in
    // reverse, so the client goes before its clock.
    SubsonicClient client{session, clock};
};

TEST_F(SubsonicClientTest, SignsRequestsInOrderAndCarriesCustomHeaders)
{
    signIn();
    ASSERT_TRUE(QCoro::waitFor(headerStore.save({{"X-Access-Key", "secret"}})));
    server.on("/music/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, ok()});
    ASSERT_TRUE(ping());
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    // The exact string fixes the order of the parameters too: user, token, salt, version, client
    // name, format.
    EXPECT_EQ(request.target, QByteArray("/music/rest/ping.view?u=alice&t=tok&s=salt&v=1.16.1&c=Larkspin&f=json"));
    // The header was saved as "X-Access-Key"; the server's table is asked in lower case.
    EXPECT_EQ(request.headers.value("x-access-key"), QByteArray("secret"));

    signIn(QStringLiteral("key+1"));
    // With false as the second argument the address carries no f=json. The API key takes the place
    // of u, t and s, and its plus sign must become %2B, since a bare + in a query may be read as a
    // space.
    const auto url = client.makeURL("stream.view", false, {{"id", "a b"}});
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(QUrl::FullyEncoded),
              server.url("/music/rest/stream.view").toString() + "?apiKey=key%2B1&v=1.16.1&c=Larkspin&id=a%20b");
}

TEST_F(SubsonicClientTest, MapsStatusesAndServerErrors)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        std::optional<QString> apiKey;
        Kind kind;
        QString text;
    };
    // The same body is used with and without an API key. Only with a key is code 10 reworded into
    // the advice to sign in with a password; otherwise the server's own message is shown.
    const QByteArray code10 = R"({"subsonic-response":{"status":"failed","error":{"code":10,"message":"Missing u"}}})";
    // The 401 row has a perfectly good body, which shows that the status is judged before the body
    // is looked at. A failed status without an error object gets a general text.
    const Case cases[] = {
        {"401", 401, ok(), std::nullopt, Kind::badStatus, "Server returned HTTP 401."},
        {"not json", 200, "<html>", std::nullopt, Kind::decodingFailed, "Unexpected server response."},
        {"code 10 with key", 200, code10, QStringLiteral("k"), Kind::apiError,
         "This server doesn't support API keys yet. Sign in with username & password instead."},
        {"code 10 with password", 200, code10, std::nullopt, Kind::apiError, "Missing u"},
        {"no error object", 200, R"({"subsonic-response":{"status":"failed"}})", std::nullopt, Kind::apiError,
         "Server rejected the request."},
    };
    for (const Case& c : cases) {
        // Saving again replaces the previous row's credentials, so a key from one row does not
        // leak into the next.
        signIn(c.apiKey);
        server.on("/music/rest/ping.view", LoopbackHttpServer::Reply{c.status, "X", {}, c.body});
        const auto result = ping();
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name;
        EXPECT_EQ(result.error().description(), c.text) << c.name;
    }
    // The status word is compared without regard to case, so "Ok" passes as success.
    server.on("/music/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, R"({"subsonic-response":{"status":"Ok"}})"});
    EXPECT_TRUE(ping());

    // With the credentials gone the request fails as not configured, although the server would
    // still answer it.
    ASSERT_TRUE(QCoro::waitFor(credentialStore.clear()));
    const auto none = ping();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, Kind::notConfigured);
}

TEST_F(SubsonicClientTest, CapsBodiesAtEightMebibytes)
{
    signIn();
    const qint64 cap = SubsonicClient::maxResponseBytes;
    // The limit is inclusive: a body of exactly the cap is delivered whole, and one byte more is
    // refused.
    server.on("/music/rest/getCoverArt.view", LoopbackHttpServer::Reply{200, "OK", {}, QByteArray(cap, 'x')});
    const auto exact = QCoro::waitFor(client.getCoverArt("c", 320));
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), cap);

    server.on("/music/rest/getCoverArt.view", LoopbackHttpServer::Reply{200, "OK", {}, QByteArray(cap + 1, 'x')});
    auto over = QCoro::waitFor(client.getCoverArt("c", 320));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, Kind::responseTooLarge);

    // Chunked, no announced length: stopped while reading.
    LoopbackHttpServer::Reply chunked;
    // A chunked reply announces no length, so the size can be known only by counting what has
    // arrived.
    chunked.chunkedBytes = cap + 100'000;
    server.on("/music/rest/getCoverArt.view", chunked);
    over = QCoro::waitFor(client.getCoverArt("c", 320));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, Kind::responseTooLarge);

    // Announced too long: refused from the head alone, while the server
    // still holds the body back.
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
    // The scripted server is not used here because the reply must promise cap + 1 bytes and then
    // send just two. Waiting for the full body would not finish.
    QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&raw] {
        QTcpSocket* socket = raw.nextPendingConnection();
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(SubsonicClient::maxResponseBytes + 1) + "\r\n\r\nxx");
    });
    // The credentials are pointed at the raw server, whose port was chosen by the system when
    // listening on 0.
    ASSERT_TRUE(QCoro::waitFor(credentialStore.save(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(raw.serverPort())),
                                               "alice", "tok", "salt", std::nullopt)));
    over = QCoro::waitFor(client.getCoverArt("c", 320));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, Kind::responseTooLarge);
}

TEST_F(SubsonicClientTest, SlowAnswerEndsAtTheTimeLimit)
{
    signIn();
    // A held reply keeps the request open, so the time limit is what ends it here.
    LoopbackHttpServer::Reply held;
    held.hold = true;
    server.on("/music/rest/ping.view", held);
    auto task = client.requestJSON("ping", {});
    // Lets the request get under way before the clock is moved.
    QCoreApplication::processEvents();
    clock.advance(std::chrono::seconds(59));
    QCoreApplication::processEvents();
    // At 59 seconds the request must still be waiting; one more second reaches the limit of 60.
    EXPECT_FALSE(task.isReady());
    clock.advance(std::chrono::seconds(1));
    const auto result = QCoro::waitFor(std::move(task));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::timedOut);
}

TEST_F(SubsonicClientTest, ClosingEndsWaitingRequestsAsCancelled)
{
    signIn();
    LoopbackHttpServer::Reply held;
    held.hold = true;
    server.on("/music/rest/ping.view", held);
    auto task = client.requestJSON("ping", {});
    QCoreApplication::processEvents();
    ASSERT_FALSE(task.isReady());
    // Nothing else would end the wait: the server holds the reply and the
    // time limit runs on the manual clock.
    client.close();
    // Real time is used for this wait because the manual clock stands still; if closing did not
    // end the request, the wait would give up and the test would fail.
    ASSERT_TRUE(test::waitUntil([&] { return task.isReady(); }));
    const auto result = QCoro::waitFor(std::move(task));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::cancelled);
    // Closing is final: a request made afterwards is cancelled too, even though the credentials
    // are still there.
    const auto later = ping();
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().kind, Kind::cancelled);
}

TEST_F(SubsonicClientTest, AChainOfRequestsStopsWhenItsClientGoes)
{
    // The favourites ask a second endpoint when the first fails; a client
    // destroyed while the first waits must not be asked for the second (the
    // sanitizer build reports the use of the freed client).
    signIn();
    LoopbackHttpServer::Reply held;
    held.hold = true;
    server.on("/music/rest/getStarred2.view", held);
    // This endpoint would answer with a song, so a chain that wrongly went on could end in success
    // and not in a cancellation.
    server.on("/music/rest/getStarred.view",
              LoopbackHttpServer::Reply{200, "OK", {}, ok(R"("starred":{"song":[{"id":"a"}]})")});
    // The test owns this client itself, as the fixture's own one cannot be destroyed halfway
    // through.
    auto owned = std::make_unique<SubsonicClient>(session, clock);
    auto task = owned->getStarredSongs();
    QCoreApplication::processEvents();
    ASSERT_FALSE(task.isReady());
    // Destroying the client while its task is still held must finish the task as cancelled, not
    // leave it waiting.
    owned.reset();
    ASSERT_TRUE(test::waitUntil([&] { return task.isReady(); }));
    const auto result = QCoro::waitFor(std::move(task));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::cancelled);
}

TEST_F(SubsonicClientTest, FavouritesFallBackAndLibraryWalkPagesWithoutDuplicates)
{
    signIn();
    // The first endpoint fails with a 500, so the one song must come from the older endpoint.
    server.on("/music/rest/getStarred2.view", LoopbackHttpServer::Reply{500, "ERR", {}, {}});
    server.on("/music/rest/getStarred.view",
              LoopbackHttpServer::Reply{200, "OK", {}, ok(R"("starred":{"song":[{"id":"a"}]})")});
    const auto starred = QCoro::waitFor(client.getStarredSongs());
    ASSERT_TRUE(starred);
    ASSERT_EQ(starred->size(), 1);

    // A full page, then a short one that ends the paging; duplicates and
    // empty ids are left out.
    server.on("/music/rest/search3.view", LoopbackHttpServer::Handler([](const LoopbackHttpServer::Request& r) {
        const QUrlQuery query(r.url);
        // The handler looks at the offset and ignores the requested count, so even a request for
        // one song gets four entries back.
        const int offset = query.queryItemValue("songOffset").toInt();
        QByteArray songs = offset == 0 ? R"([{"id":"a"},{"id":"b"},{"id":""},{"id":"b"}])" : R"([{"id":"c"}])";
        return LoopbackHttpServer::Reply{200, "OK", {}, ok(R"("searchResult3":{"song":)" + songs + "}")};
    }));
    // With a limit of 1 the surplus entries are cut off, and the last request is still the one at
    // offset 0, so no second page was asked for.
    const auto library = QCoro::waitFor(client.fetchLibrarySongs(1));
    ASSERT_TRUE(library);
    EXPECT_EQ(library->size(), 1);
    EXPECT_TRUE(server.requests().last().url.query().contains("songCount=1&songOffset=0"));
    // With a limit of 4 the first page gives only a and b, because the empty id and the second b
    // are left out. The walk must go on to the next page to reach c.
    const auto more = QCoro::waitFor(client.fetchLibrarySongs(4));
    ASSERT_TRUE(more);
    QStringList ids;
    for (const auto& song : *more) {
        ids.append(song.id);
    }
    EXPECT_EQ(ids, (QStringList{"a", "b", "c"}));
}

TEST_F(SubsonicClientTest, EmptySearchWalksTheCatalogueAndAFailingArtistFailsTheWalk)
{
    signIn();
    // A successful answer without any search result is what sends the client on the longer way:
    // artists, then their albums, then the songs.
    server.on("/music/rest/search3.view", LoopbackHttpServer::Reply{200, "OK", {}, ok()});
    // Both lists are present, but only "artists" is to be used; the id under "indexes" is there to
    // show up if the wrong one were walked.
    server.on("/music/rest/getArtists.view",
              LoopbackHttpServer::Reply{200, "OK", {}, ok(R"("artists":{"index":[{"artist":[{"id":"r1"}]}]},)"
                                                          R"("indexes":{"index":[{"artist":[{"id":"ignored"}]}]})")});
    server.on("/music/rest/getArtist.view",
              LoopbackHttpServer::Reply{200, "OK", {}, ok(R"("artist":{"id":"r1","album":[{"id":"al"}]})")});
    server.on("/music/rest/getAlbum.view",
              LoopbackHttpServer::Reply{200, "OK", {}, ok(R"("album":{"id":"al","song":[{"id":"s1"},{"id":"s2"}]})")});
    const auto songs = QCoro::waitFor(client.fetchLibrarySongs(10));
    ASSERT_TRUE(songs);
    EXPECT_EQ(songs->size(), 2);
    // The first artist request must carry r1, which rules out the id from the other list.
    EXPECT_TRUE(server.requestsTo("/music/rest/getArtist.view").first().url.query().contains("id=r1"));

    // Replaces the artist reply while the rest of the catalogue stays good. The walk must then
    // fail as a whole with the 404 and not return a shortened library.
    server.on("/music/rest/getArtist.view", LoopbackHttpServer::Reply{404, "NF", {}, {}});
    const auto failed = QCoro::waitFor(client.fetchLibrarySongs(10));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().httpStatus, 404);
}

} // namespace
} // namespace larkspin
