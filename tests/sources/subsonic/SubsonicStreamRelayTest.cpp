#include "sources/subsonic/SubsonicStreamRelay.h"

#include "app/KeychainStore.h"
#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicStreamPolicy.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempAppFolders.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoroNetworkReply>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::LoopbackHttpServer;

// A 5 MB "song" served with real byte ranges.
LoopbackHttpServer::Reply serveRange(const QByteArray& song, const LoopbackHttpServer::Request& request)
{
    const auto range = SubsonicStreamPolicy::parseRange(request.headers.value("range"));
    if (!range) {
        return {200, "OK", {{"Content-Type", "audio/flac"}, {"Accept-Ranges", "bytes"}}, song};
    }
    const qint64 length = range->length.value_or(song.size() - range->offset);
    const QByteArray span = "bytes " + QByteArray::number(range->offset) + '-' +
                            QByteArray::number(range->offset + length - 1) + '/' + QByteArray::number(song.size());
    return {206, "Partial Content", {{"Content-Type", "audio/flac"}, {"Content-Range", span}},
            song.mid(range->offset, length)};
}

class SubsonicStreamRelayTest : public test::TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        KeychainStore::setBackend(keychain);
        SubsonicHeadersStore::resetForTesting();
        for (int i = 0; i < 5'000'000; ++i) {
            song.append(char(i * 7));
        }
    }
    void TearDown() override
    {
        SubsonicHeadersStore::resetForTesting();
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
        QNetworkReply* reply = player.get(request);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        return reply;
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    LoopbackHttpServer server;
    SubsonicTrustCoordinator trust;
    SubsonicSession session{trust};
    SubsonicStreamRelay relay{session};
    QNetworkAccessManager player;
    QByteArray song;
};

TEST_F(SubsonicStreamRelayTest, RelaysRangesWithHeadersAndTotals)
{
    ASSERT_TRUE(SubsonicHeadersStore::save({{"X-Gate", "open"}}));
    server.on("/rest/stream.view", LoopbackHttpServer::Handler([this](const auto& r) { return serveRange(song, r); }));
    const QUrl origin = server.url("/rest/stream.view?u=alice&t=secret&s=salt&id=1");
    const QUrl url = relay.relayURL(origin);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.host(), "127.0.0.1");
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
    EXPECT_EQ(server.requests().last().headers.value("range"), QByteArray("bytes=1048576-"));

    QNetworkReply* two = play(url, "bytes=0-1");
    EXPECT_EQ(two->readAll(), song.left(2));
}

TEST_F(SubsonicStreamRelayTest, BadTotalIsNotPassedOnAndA404FailsOnce)
{
    server.on("/bad", LoopbackHttpServer::Reply{206, "Partial", {{"Content-Range", "bytes 0-1/-7"}}, "ab"});
    QNetworkReply* bad = play(relay.relayURL(server.url("/bad")), "bytes=0-1");
    EXPECT_EQ(bad->rawHeader("Content-Range"), QByteArray("bytes 0-1/*"));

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
    QCoreApplication::processEvents();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first(), "Server returned HTTP 404.");
}

TEST_F(SubsonicStreamRelayTest, RefusesUnknownTokensAndForgottenStreams)
{
    server.on("/rest/stream.view", LoopbackHttpServer::Reply{200, "OK", {}, "x"});
    const QUrl url = relay.relayURL(server.url("/rest/stream.view"));
    QUrl guessed = url;
    guessed.setPath("/0123456789abcdef0123456789abcdef");
    EXPECT_EQ(play(guessed)->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    relay.forget(url);
    EXPECT_EQ(play(url)->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SubsonicStreamRelayTest, PlayerHangingUpEndsTheUpstreamQuietly)
{
    LoopbackHttpServer::Reply endless;
    endless.chunkedBytes = 200'000'000;
    server.on("/endless", endless);
    int failures = 0;
    QObject context;
    QObject::connect(&relay, &SubsonicStreamRelay::streamFailed, &context, [&failures] { ++failures; });
    QNetworkReply* reply = player.get(QNetworkRequest(relay.relayURL(server.url("/endless"))));
    QCoro::waitFor(qCoro(reply).waitForReadyRead(5000));
    reply->abort();
    // The aborted reply is finished at once; the relay hears the hang-up
    // through the event loop, which may take a while on a loaded machine.
    QElapsedTimer waited;
    waited.start();
    while (relay.activeConnections() > 0 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_EQ(relay.activeConnections(), 0);
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace larkspin
