/*
 * Feeds SubsonicClient broken, oversized, slow and misdirected replies and checks which error kind
 * comes back and what goes out on the wire. A LoopbackHttpServer plays the server as long as the
 * reply is valid HTTP; RawPeer takes over where bytes, timing or the connection itself must be
 * wrong. The client reads its address from the saved credentials, so signIn has to run before a
 * request is meant for a different peer. Time limits follow the ManualClock, which stands still
 * until a test advances it.
 */
#include "signin/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "sources/subsonic/SubsonicClient.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempAppFolders.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace larkspin {
namespace {

using test::LoopbackHttpServer;
using Kind = SubsonicClientError::Kind;

// The argument is spliced in as raw text, so it must be one or more "name":value pairs without
// outer braces: "x":1 gives a response object with status, version and x.
QByteArray envelope(const QByteArray& members)
{
    return R"({"subsonic-response":{"status":"ok","version":"1.16.1",)" + members + "}}";
}

// Runs one client call to its end and gives its error kind, or none on success.
using Call = std::function<std::optional<Kind>(SubsonicClient&)>;

// Drops the value type, so calls that return different results can stand in one table and be
// compared with an optional kind.
template <typename T>
std::optional<Kind> kindOf(const SubsonicResult<T>& result)
{
    return result ? std::nullopt : std::optional<Kind>(result.error().kind);
}

// Turns a coroutine into a plain blocking call. The body is copied into the returned function, and
// waitFor finishes before that function returns, so the lambda stays alive while its coroutine
// runs.
Call call(std::function<QCoro::Task<std::optional<Kind>>(SubsonicClient&)> body)
{
    return [body](SubsonicClient& client) { return QCoro::waitFor(body(client)); };
}

// A raw TCP peer for what the scripted server cannot do: it runs `onAccept`
// on every new connection.
class RawPeer {
public:
    // The handler is connected before listening starts, so no connection can slip by. Port 0 lets
    // the system pick a free port, which url reads back.
    explicit RawPeer(std::function<void(QTcpSocket*)> onAccept) : onAccept_(std::move(onAccept))
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // emptied. The sockets are children of the server and go away with it.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                onAccept_(socket);
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }
    // The scheme can be chosen because the peer speaks no protocol of its own: an https address
    // makes the client start TLS against a plain socket.
    QUrl url(const char* scheme = "http") const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(server_.serverPort()));
    }

private:
    QTcpServer server_;
    std::function<void(QTcpSocket*)> onAccept_;
};

class SubsonicHostileRepliesTest : public test::TempAppFolders, protected test::SubsonicTestObjects {
protected:
    // The order matters: saving credentials in signIn writes to the Keychain, so the fake backend
    // has to be installed first. TearDown undoes the steps in reverse.
    void SetUp() override
    {
        TempAppFolders::SetUp();
        KeychainStore::setBackend(keychain);
        signIn(server.baseUrl());
    }
    void TearDown() override
    {
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    // Calling this again replaces the saved address, which is how later tests point the same
    // client at another peer.
    void signIn(const QUrl& url)
    {
        ASSERT_TRUE(QCoro::waitFor(credentialStore.save(url, "alice", "tok", "salt", std::nullopt)));
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    LoopbackHttpServer server;
    ManualClock clock;
    // Has to stay below clock, since members are built in the order they are declared and the
    // client is handed the clock.
    SubsonicClient client{session, clock};
};

TEST_F(SubsonicHostileRepliesTest, WrongKindsTruncationNestingAndBadTextAreDecodingFailures)
{
    const Call ping = call([](SubsonicClient& c) -> QCoro::Task<std::optional<Kind>> {
        co_return kindOf(co_await c.requestJSON("ping", {}));
    });
    const Call playlist = call([](SubsonicClient& c) -> QCoro::Task<std::optional<Kind>> {
        co_return kindOf(co_await c.getPlaylist("p"));
    });
    const Call search = call([](SubsonicClient& c) -> QCoro::Task<std::optional<Kind>> {
        co_return kindOf(co_await c.searchSongs("q", 10, 0));
    });
    const Call artists = call([](SubsonicClient& c) -> QCoro::Task<std::optional<Kind>> {
        co_return kindOf(co_await c.getIndexedArtists());
    });
    const Call artist = call([](SubsonicClient& c) -> QCoro::Task<std::optional<Kind>> {
        co_return kindOf(co_await c.getArtist("a"));
    });
    const Call album = call([](SubsonicClient& c) -> QCoro::Task<std::optional<Kind>> {
        co_return kindOf(co_await c.getAlbum("a"));
    });
    const Call starred = call([](SubsonicClient& c) -> QCoro::Task<std::optional<Kind>> {
        co_return kindOf(co_await c.getStarredSongs());
    });
    const Call lyricsById = call([](SubsonicClient& c) -> QCoro::Task<std::optional<Kind>> {
        co_return kindOf(co_await c.getLyricsBySongId("s"));
    });
    const Call lyrics = call([](SubsonicClient& c) -> QCoro::Task<std::optional<Kind>> {
        co_return kindOf(co_await c.getLyrics(QStringLiteral("A"), "T"));
    });
    const Call walk = call([](SubsonicClient& c) -> QCoro::Task<std::optional<Kind>> {
        co_return kindOf(co_await c.fetchLibrarySongs(10));
    });

    // The brackets are balanced, so the text is well-formed JSON and its depth of 100,000 lists is
    // the one thing wrong with it.
    QByteArray deep = R"({"subsonic-response":{"status":"ok","x":)";
    deep += QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}}";
    QByteArray truncated = envelope(R"("searchResult3":{"song":[{"id":"a","title":"t"}]})");
    // A third is cut from the end: of 106 bytes 35 go, and the text stops right after
    // "searchResult3": with no value and no closing braces.
    truncated.chop(truncated.size() / 3);

    struct Case {
        const char* name;
        Call call;
        QByteArray body;
        std::optional<Kind> kind;
    };
    // Each row pairs a body with the client call that reads the damaged part. The HTTP status is
    // 200 throughout, so the content alone decides. In the overflow row 1e400 lies beyond the
    // range of a double. The last row is the counterpart: an unexpected member inside a song and
    // another beside the search result must not fail the call.
    const Case cases[] = {
        {"empty body", ping, "", Kind::decodingFailed},
        {"top-level array", ping, "[]", Kind::decodingFailed},
        {"envelope is a list", ping, R"({"subsonic-response":[]})", Kind::decodingFailed},
        {"status is a number", ping, R"({"subsonic-response":{"status":1}})", Kind::decodingFailed},
        {"error code is text", ping, R"({"subsonic-response":{"status":"failed","error":{"code":"40"}}})",
         Kind::decodingFailed},
        {"truncated", search, truncated, Kind::decodingFailed},
        {"nested past any sane depth", ping, deep, Kind::decodingFailed},
        {"invalid UTF-8 in a string", search, envelope("\"searchResult3\":{\"song\":[{\"id\":\"a\",\"title\":\"\xff\xfe\"}]}"),
         Kind::decodingFailed},
        {"playlist is a list", playlist, envelope(R"("playlist":[])"), Kind::decodingFailed},
        {"no playlist", playlist, envelope(R"("playlists":{})"), Kind::decodingFailed},
        {"song list is an object", search, envelope(R"("searchResult3":{"song":{"id":"a"}})"), Kind::decodingFailed},
        {"duration is text", search, envelope(R"("searchResult3":{"song":[{"id":"a","duration":"2"}]})"),
         Kind::decodingFailed},
        {"duration overflows", search, envelope(R"("searchResult3":{"song":[{"id":"a","duration":1e400}]})"),
         Kind::decodingFailed},
        {"index is text", artists, envelope(R"("indexes":{"index":"A"})"), Kind::decodingFailed},
        {"artist id is a number", artist, envelope(R"("artist":{"id":5})"), Kind::decodingFailed},
        {"album is text", album, envelope(R"("album":"x")"), Kind::decodingFailed},
        {"both favourite lists wrong", starred, envelope(R"("starred2":7,"starred":7)"), Kind::decodingFailed},
        {"lyric lines are text", lyricsById, envelope(R"("lyricsList":{"structuredLyrics":[{"line":"la"}]})"),
         Kind::decodingFailed},
        {"lyrics value is a number", lyrics, envelope(R"("lyrics":{"value":5})"), Kind::decodingFailed},
        {"walk over a wrong kind", walk, envelope(R"("searchResult3":7,"indexes":7)"), Kind::decodingFailed},
        // Unknown members of any kind are not the client's business.
        {"unknown members", search, envelope(R"("searchResult3":{"song":[{"id":"a","x":{"y":[null]}}]},"z":1)"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The fallback answers whatever path is asked for, so calls to different endpoints can
        // share one body, including the library walk. It refers to the current row and is replaced
        // on the next pass.
        server.setFallback([&c](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Reply{200, "OK", {{"Content-Type", "application/json"}}, c.body};
        });
        EXPECT_EQ(c.call(client), c.kind) << c.name;
    }
}

TEST_F(SubsonicHostileRepliesTest, BodiesAtAndOverTheCapWhetherAnnouncedOrChunked)
{
    const qint64 cap = SubsonicClient::maxResponseBytes;
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply reply;
        std::optional<Kind> kind;
    };
    // Chunked replies announce no total length, so the client can notice the excess only by
    // counting what arrives.
    LoopbackHttpServer::Reply chunkedAtCap;
    chunkedAtCap.chunkedBytes = cap;
    LoopbackHttpServer::Reply chunkedOver;
    chunkedOver.chunkedBytes = cap + 1;
    // The cap is inclusive: exactly maxResponseBytes passes and one byte more is responseTooLarge.
    // In the last row the body is too large as well, but the refused status is what gets reported.
    const Case cases[] = {
        {"announced, exactly the cap", {200, "OK", {}, QByteArray(cap, 'x')}, std::nullopt},
        {"announced, one over", {200, "OK", {}, QByteArray(cap + 1, 'x')}, Kind::responseTooLarge},
        {"chunked, exactly the cap", chunkedAtCap, std::nullopt},
        {"chunked, one over", chunkedOver, Kind::responseTooLarge},
        {"refused status with a huge body", {500, "ERR", {}, QByteArray(cap + 1, 'x')}, Kind::badStatus},
    };
    for (const Case& c : cases) {
        server.on("/rest/getCoverArt.view", c.reply);
        const auto result = QCoro::waitFor(client.getCoverArt("c", 320));
        EXPECT_EQ(kindOf(result), c.kind) << c.name;
        // Checks that a body of exactly the cap arrives whole and was not shortened on the way.
        if (result) {
            EXPECT_EQ(result->size(), cap) << c.name;
        }
    }
}

TEST_F(SubsonicHostileRepliesTest, SlowDripEndsAtTheLimitEvenWhileBytesKeepComing)
{
    // One byte every 5 ms of a body announced as 10,000 bytes: the limit is
    // on the whole transfer, so a trickle cannot keep it alive.
    int written = 0;
    // The counter is declared before the peer and so outlives it, which the timers need because
    // they hold a reference to it.
    RawPeer peer([&written](QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n");
        // As a child of the socket the timer ends together with the connection and cannot write to
        // a deleted socket.
        auto* drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket, &written] {
            socket->write("{");
            ++written;
        });
        drip->start(5);
    });
    signIn(peer.url());
    auto task = client.requestJSON("ping", {});
    QElapsedTimer real;
    real.start();
    // Real time is used only to let the drip begin, with five seconds as the upper bound. Ten
    // bytes written show that the body is under way before the manual clock moves.
    while (written < 10 && real.elapsed() < 5'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    ASSERT_GE(written, 10);
    // The limit is 60 seconds: at 59 the task must still be open, and one more second ends it.
    // Events are processed in between so that a limit firing too early would have its chance to
    // show.
    clock.advance(std::chrono::seconds(59));
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock.advance(std::chrono::seconds(1));
    const auto result = QCoro::waitFor(std::move(task));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::timedOut);
}

TEST_F(SubsonicHostileRepliesTest, BrokenConnectionsAndMalformedTlsFailCleanly)
{
    struct Case {
        const char* name;
        const char* scheme;
        std::function<void(QTcpSocket*)> peer;
    };
    const Case cases[] = {
        {"closed in the middle of an announced body", "http",
         [](QTcpSocket* s) {
             s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"subsonic-response\":");
             s->disconnectFromHost();
         }},
        {"garbage instead of a status line", "http",
         [](QTcpSocket* s) {
             s->write(QByteArray(4096, '\x01'));
             s->disconnectFromHost();
         }},
        {"closed without a word", "http", [](QTcpSocket* s) { s->disconnectFromHost(); }},
        {"plain HTTP answering a TLS hello", "https",
         [](QTcpSocket* s) {
             // The TLS rows wait for the client's first bytes, so the nonsense arrives as an
             // answer to its hello and not ahead of it.
             QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                 s->readAll();
                 s->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                 s->disconnectFromHost();
             });
         }},
        {"random bytes answering a TLS hello", "https",
         [](QTcpSocket* s) {
             QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                 s->readAll();
                 s->write(QByteArray("\x16\x03\x03\xff\xff") + QByteArray(300, '\x7f'));
                 s->disconnectFromHost();
             });
         }},
    };
    for (const Case& c : cases) {
        RawPeer peer(c.peer);
        signIn(peer.url(c.scheme));
        // No clock advance: each must end on its own, not by the time limit.
        const auto result = QCoro::waitFor(client.requestJSON("ping", {}));
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.error().kind, Kind::timedOut) << c.name;
        // Neither the peer's address nor the token saved by signIn, which would appear as t=tok in
        // a request address, may leak into the error text.
        EXPECT_FALSE(result.error().description().contains("127.0.0.1")) << c.name;
        EXPECT_FALSE(result.error().description().contains("t=tok")) << c.name;
    }
}

TEST_F(SubsonicHostileRepliesTest, RedirectToAnotherOriginIsNotFollowedWithTheHeaders)
{
    // Gives the request a private header, so following the redirect would carry it along to the
    // other server.
    ASSERT_TRUE(QCoro::waitFor(headerStore.save({{"X-Gate", "secret"}})));
    LoopbackHttpServer elsewhere;
    server.on("/rest/ping.view", LoopbackHttpServer::Reply{
                                     302, "Found", {{"Location", elsewhere.url("/rest/ping.view").toEncoded()}}, {}});
    // The second server runs on the same host but another port, which already makes it another
    // origin. It would give a good answer, so a client that followed the redirect would succeed
    // and fail the test below.
    elsewhere.on("/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, envelope(R"("x":1)")});
    const auto result = QCoro::waitFor(client.requestJSON("ping", {}));
    ASSERT_FALSE(result);
    // Not a single request may arrive there; checking just for the missing header would let the
    // credentials in the address through.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(SubsonicHostileRepliesTest, HostileHeaderNamesAndValuesNeverReachTheWire)
{
    struct Case {
        QString name;
        QString value;
        bool accepted;
    };
    // The rows go through two checks: sanitised judges each pair by itself, then they are saved
    // together and sent with a real request. The length rows are one character over the limit.
    // Line breaks are refused in values and names alike, since they would start a header of their
    // own, and so are names that steer the transfer itself, whatever their case.
    const Case cases[] = {
        {"X-Ok", "  padded value  ", true},
        {"X-Ok", QString::fromUtf8("caf\u00e9"), true},
        {"X-Split", "a\r\nInjected: 1", false},
        {"X-Split", "a\nInjected: 1", false},
        {"X-Nul", QString(QChar(0)) + "a", false},
        {"X-Del", QString(QChar(0x7f)), false},
        {"X-Long", QString(SubsonicHeadersStore::maxValueLength + 1, u'v'), false},
        {QString(SubsonicHeadersStore::maxNameLength + 1, u'N'), "v", false},
        {"Injected: 1\r\nX", "v", false},
        {"X:Colon", "v", false},
        {QString::fromUtf8("X-\u00e9"), "v", false},
        {"Transfer-Encoding", "chunked", false},
        {"HOST", "elsewhere", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubsonicHeadersStore::sanitised(c.name, c.value).has_value(), c.accepted) << c.name.toStdString();
    }
    QList<SubsonicCustomHeader> all;
    for (const Case& c : cases) {
        all.append({c.name, c.value});
    }
    // The refused rows are in the list too. Saving must still succeed, so one bad header does not
    // cost the user the good ones.
    EXPECT_TRUE(QCoro::waitFor(headerStore.save(all)));
    server.on("/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, envelope(R"("x":1)")});
    ASSERT_TRUE(QCoro::waitFor(client.requestJSON("ping", {})));
    const auto& headers = server.requests().last().headers;
    // Two accepted rows share the name X-Ok; the value found is the first one, trimmed from "
    // padded value  ".
    EXPECT_EQ(headers.value("x-ok"), QByteArray("padded value"));
    EXPECT_FALSE(headers.contains("injected"));
    EXPECT_FALSE(headers.contains("x-split"));
    // The HOST row asked for "elsewhere", so the real address and port here show that it was left
    // out.
    EXPECT_EQ(headers.value("host"), QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
}

} // namespace
} // namespace larkspin
