/*
 * Plays streams through SubsonicStreamRelay the way a media player would and compares what the
 * player receives with what the upstream server was asked for and sent. A test turns an upstream
 * address into a relay address with relayURL(), fetches that with a plain GET, and then looks at
 * the body, the status, the upstream request log or the number of open connections.
 * LoopbackHttpServer gives fixed answers, while DrainedServer measures how far a slow or vanished
 * player holds the upstream back. The relay works on a thread of its own, so its effects are
 * awaited by running the event loop.
 */
#include "sources/subsonic/SubsonicStreamRelay.h"

#include "signin/KeychainStore.h"
#include "sources/subsonic/SubsonicStreamPolicy.h"
#include "tests/support/QtWarnings.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempAppFolders.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QCoroNetworkReply>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {
namespace {

using test::LoopbackHttpServer;

// A 5 MB "song" served with real byte ranges.
LoopbackHttpServer::Reply serveRange(const QByteArray& song, const LoopbackHttpServer::Request& request)
{
    // Without a range that can be parsed the whole song is sent with status 200.
    const auto range = SubsonicStreamPolicy::parseRange(request.headers.value("range"));
    if (!range) {
        return {200, "OK", {{"Content-Type", "audio/flac"}, {"Accept-Ranges", "bytes"}}, song};
    }
    // An open range has no length and runs to the end. For "bytes=1048576-" that is 5000000 -
    // 1048576 = 3951424 bytes, and the last position in the header is 1048576 + 3951424 - 1 =
    // 4999999, since that position is included.
    const qint64 length = range->length.value_or(song.size() - range->offset);
    const QByteArray span = "bytes " + QByteArray::number(range->offset) + '-' +
                            QByteArray::number(range->offset + length - 1) + '/' + QByteArray::number(song.size());
    return {206, "Partial Content", {{"Content-Type", "audio/flac"}, {"Content-Range", span}},
            song.mid(range->offset, length)};
}

// A server that writes a long body only as fast as its socket drains and
// counts what it has handed to the system, so a test can see how much of a
// stream has left it.
class DrainedServer : public QObject {
public:
    explicit DrainedServer(qint64 bodyBytes) : bodyBytes_(bodyBytes), piece_(256 * 1024, 'a')
    {
        // Port 0 lets the system pick a free port, which `url()` then reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // A small send buffer keeps the count honest: little can be handed to the system
                // that the other side has not taken yet.
                socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
                // Body bytes queued so far on this connection, or -1 while the request has not
                // been seen. Both handlers share it, and it goes away with them.
                auto sent = std::make_shared<qint64>(-1);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, sent] {
                    if (*sent < 0 && socket->readAll().contains("\r\n\r\n")) {
                        *sent = 0;
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/flac\r\nContent-Length: " +
                                      QByteArray::number(bodyBytes_) + "\r\n\r\n");
                        fill(socket, *sent);
                    }
                });
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, sent](qint64 bytes) {
                    // Counts what has left the socket's own buffer, the response header included.
                    // Each such step makes room, so the body is topped up right here.
                    pushed_ += bytes;
                    fill(socket, *sent);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/song").arg(server_.serverPort())); }
    qint64 pushed() const { return pushed_; }

private:
    void fill(QTcpSocket* socket, qint64& sent)
    {
        // Stops once a full piece is waiting. With less than 256 KiB pending, one more piece is
        // added, so less than 512 KiB is queued and the rest of the body waits until the socket
        // drains.
        while (sent >= 0 && sent < bodyBytes_ && socket->bytesToWrite() < piece_.size()) {
            // The last piece is cut to what is left, so the body matches the announced
            // Content-Length.
            const qint64 n = std::min<qint64>(piece_.size(), bodyBytes_ - sent);
            socket->write(piece_.constData(), n);
            sent += n;
        }
    }

    qint64 bodyBytes_;
    QByteArray piece_;
    QTcpServer server_;
    // The sum over all connections to this server, not per stream.
    qint64 pushed_ = 0;
};

// Runs the event loop until `done` holds or the time is up.
template<typename Done>
bool waitUntil(Done done, int limitMs = 5000)
{
    // The condition is asked once more after the loop, so it counts even if it became true in the
    // last slice. `done` may run many times and should have no side effects.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return done();
}

// The relay is a member and so exists before SetUp runs. Members are destroyed in reverse order:
// the player with its open replies goes before the relay, and the relay before the server.
class SubsonicStreamRelayTest : public test::TempAppFolders, protected test::SubsonicTestObjects {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        KeychainStore::setBackend(keychain);
        for (int i = 0; i < 5'000'000; ++i) {
            // The low byte of i * 7 repeats only every 256 bytes, so data shifted by any other
            // distance does not compare equal.
            song.append(char(i * 7));
        }
    }
    void TearDown() override
    {
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    // What the player sees: a plain GET of the relay address.
    QNetworkReply* play(const QUrl& url, const QByteArray& range = {})
    {
        QNetworkRequest request(url);
        if (!range.isEmpty()) {
            request.setRawHeader("Range", range);
        }
        // The call returns when the whole answer has arrived, so it suits only streams that end.
        // The reply stays owned by `player`, and callers can read it without deleting it.
        QNetworkReply* reply = player.get(request);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        return reply;
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    LoopbackHttpServer server;
    SubsonicStreamRelay relay{session};
    QNetworkAccessManager player;
    QByteArray song;
};

TEST_F(SubsonicStreamRelayTest, RelaysRangesWithHeadersAndTotals)
{
    // A custom header saved here has to turn up in the upstream request, although the player does
    // not send it.
    ASSERT_TRUE(QCoro::waitFor(headerStore.save({{"X-Gate", "open"}})));
    server.on("/rest/stream.view", LoopbackHttpServer::Handler([this](const auto& r) { return serveRange(song, r); }));
    const QUrl origin = server.url("/rest/stream.view?u=alice&t=secret&s=salt&id=1");
    const QUrl url = relay.relayURL(origin);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.host(), "127.0.0.1");
    // The token is part of the upstream address only. Further down the upstream request must still
    // carry it.
    EXPECT_FALSE(url.toString().contains("secret"));

    QNetworkReply* whole = play(url);
    EXPECT_EQ(whole->error(), QNetworkReply::NoError);
    EXPECT_EQ(whole->readAll(), song);
    EXPECT_EQ(whole->rawHeader("Accept-Ranges"), QByteArray("bytes"));
    EXPECT_EQ(server.requests().last().headers.value("x-gate"), QByteArray("open"));
    EXPECT_TRUE(server.requests().last().target.contains("t=secret"));

    QNetworkReply* seek = play(url, "bytes=1048576-");
    EXPECT_EQ(seek->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    EXPECT_EQ(seek->rawHeader("Content-Range"), QByteArray("bytes 1048576-4999999/5000000"));
    EXPECT_EQ(seek->readAll(), song.mid(1048576));
    // The range reaches the server as the player wrote it; the relay does not fetch the whole song
    // and cut it.
    EXPECT_EQ(server.requests().last().headers.value("range"), QByteArray("bytes=1048576-"));

    QNetworkReply* two = play(url, "bytes=0-1");
    EXPECT_EQ(two->readAll(), song.left(2));
}

TEST_F(SubsonicStreamRelayTest, BadTotalIsNotPassedOnAndA404FailsOnce)
{
    // A total of -7 is no valid size. The span 0-1 is kept and the total is replaced by "*", which
    // in HTTP means that the size is not known.
    server.on("/bad", LoopbackHttpServer::Reply{206, "Partial", {{"Content-Range", "bytes 0-1/-7"}}, "ab"});
    QNetworkReply* bad = play(relay.relayURL(server.url("/bad")), "bytes=0-1");
    EXPECT_EQ(bad->rawHeader("Content-Range"), QByteArray("bytes 0-1/*"));

    // Qt warns when a reply is failed twice: the relay ends the upstream
    // reply of an error answer once.
    test::QtWarnings warnings;
    server.on("/missing", LoopbackHttpServer::Reply{404, "Not Found", {}, "nope"});
    const QUrl url = relay.relayURL(server.url("/missing?t=secret"));
    QStringList failures;
    // A context that dies with the test, so a late signal never reaches `failures`.
    QObject context;
    QObject::connect(&relay, &SubsonicStreamRelay::streamFailed, &context,
                     [&failures](const QUrl&, const QString& message) { failures.append(message); });
    QNetworkReply* missing = play(url);
    EXPECT_EQ(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    // The relay reports the failure once its own side has seen the reply end.
    for (int i = 0; i < 100 && failures.isEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    // One more turn of the loop, so that a second report already in the queue would be counted
    // before the size is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first(), "Server returned HTTP 404.");
    // Expected to run out: for 300 ms no such warning may appear.
    EXPECT_FALSE(waitUntil([&] { return !warnings.containing(QStringLiteral("must only be called once")).isEmpty(); },
                           300));
}

TEST_F(SubsonicStreamRelayTest, RefusesUnknownTokensAndForgottenStreams)
{
    server.on("/rest/stream.view", LoopbackHttpServer::Reply{200, "OK", {}, "x"});
    const QUrl url = relay.relayURL(server.url("/rest/stream.view"));
    QUrl guessed = url;
    // Same host and port but a different path, so only the token in the path decides whether the
    // relay answers.
    guessed.setPath("/0123456789abcdef0123456789abcdef");
    EXPECT_EQ(play(guessed)->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    relay.forget(url);
    EXPECT_EQ(play(url)->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    // Both 404 answers came from the relay itself; the upstream server was not asked.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SubsonicStreamRelayTest, PlayerHangingUpEndsTheUpstreamQuietly)
{
    LoopbackHttpServer::Reply endless;
    // Large enough that the stream is still running when the player hangs up.
    endless.chunkedBytes = 200'000'000;
    server.on("/endless", endless);
    int failures = 0;
    QObject context;
    QObject::connect(&relay, &SubsonicStreamRelay::streamFailed, &context, [&failures] { ++failures; });
    QNetworkReply* reply = player.get(QNetworkRequest(relay.relayURL(server.url("/endless"))));
    // The first bytes show that the upstream request is under way, so the abort below hits a live
    // stream.
    QCoro::waitFor(qCoro(reply).waitForReadyRead(5000));
    reply->abort();
    // The aborted reply is finished at once; the relay hears the hang-up on
    // its own thread, which may take a while on a loaded machine.
    EXPECT_TRUE(waitUntil([this] { return relay.activeConnections() == 0; }));
    // Delivers a failure signal that may still be queued from the relay's thread, so the zero
    // below means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 0);
}

TEST_F(SubsonicStreamRelayTest, APlayerThatStopsReadingHoldsBackTheServer)
{
    constexpr qint64 songBytes = 1024LL * 1024 * 1024;
    DrainedServer upstream(songBytes);
    // A bare socket stands in for the player, because the test has to control how much is read
    // from the connection.
    QTcpSocket stalled;
    stalled.setReadBufferSize(64 * 1024); // reads nothing past this
    stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    const QUrl url = relay.relayURL(upstream.url());
    stalled.connectToHost(QHostAddress::LocalHost, url.port());
    ASSERT_TRUE(stalled.waitForConnected(5000));
    stalled.write("GET " + url.path().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Proves that the stream is really flowing. Without this, a relay that passes nothing on would
    // meet the limit below as well.
    ASSERT_TRUE(waitUntil([&] { return upstream.pushed() > 4 * 1024 * 1024; }));
    // Once everything between the two sockets is full the server is held
    // where it is: the relay keeps a bounded window, not the song (without
    // that bound, a gigabyte crosses loopback in well under these 2 s).
    QElapsedTimer waited;
    waited.start();
    // Used as a pause that keeps the event loop running. DrainedServer lives on this thread, so a
    // plain sleep would stop it from writing and the count would stay low whatever the relay did.
    waitUntil([&] { return waited.elapsed() >= 2000; }, 3000);
    // 128 MiB is an eighth of the song, with ample room for the buffers on the way.
    EXPECT_LT(upstream.pushed(), 128LL * 1024 * 1024);

    stalled.abort();
    EXPECT_TRUE(waitUntil([this] { return relay.activeConnections() == 0; }));
}

TEST_F(SubsonicStreamRelayTest, DestroyingTheRelayMidStreamEndsItsStreamsAndThread)
{
    DrainedServer upstream(512LL * 1024 * 1024);
    // A relay of its own and not the fixture's, so that it can be destroyed in the middle of the
    // test.
    auto owned = std::make_unique<SubsonicStreamRelay>(session);
    QNetworkReply* reply = player.get(QNetworkRequest(owned->relayURL(upstream.url())));
    qint64 received = 0;
    // Empties the reply as data comes in, so the player is not what holds the stream back.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { received += reply->readAll().size(); });
    ASSERT_TRUE(waitUntil([&] { return received > 1024 * 1024; }));
    EXPECT_EQ(owned->activeConnections(), 1);
    // The stream is open at this point, so the destructor has to end it and its thread without
    // help from the player or the server.
    owned.reset();
    // The player sees the stream end early instead of hanging.
    EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    // Less than the full body arrived, so the stream was cut off and did not simply finish in
    // time.
    EXPECT_LT(received, 512LL * 1024 * 1024);
    reply->deleteLater();
}

} // namespace
} // namespace larkspin
