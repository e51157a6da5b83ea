#include "app/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicStore.h"
#include "sources/subsonic/SubsonicStreamRelay.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "sources/subsonic/SubsonicTrustStore.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <QCoroNetworkReply>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// A real Subsonic server (supysonic) on 127.0.0.1 with three generated songs,
// set up in the fixture's temporary folder and stopped after each test.
class SubsonicServerIntegrationTest : public test::TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        if (QStandardPaths::findExecutable("supysonic-server").isEmpty() ||
            QStandardPaths::findExecutable("sox").isEmpty()) {
            GTEST_SKIP() << "supysonic or sox is not installed (scripts/install-deps installs both)";
        }
        KeychainStore::setBackend(keychain);
        SubsonicCredentialsStore::resetForTesting();
        SubsonicHeadersStore::resetForTesting();
        SubsonicTrustStore::resetForTesting();

        dir = root() + "/supysonic";
        const QString music = dir + "/music/Tester/Tones";
        ASSERT_TRUE(QDir().mkpath(music));
        for (int i = 1; i <= 3; ++i) {
            run("sox", {"-n", "-r", "44100", "-c", "2", "--comment", QStringLiteral("TITLE=Song %1").arg(i),
                        "--add-comment", "ARTIST=Tester", "--add-comment", "ALBUM=Tones",
                        music + QStringLiteral("/song%1.flac").arg(i), "synth", "2", "sine",
                        QString::number(300 + 100 * i)});
        }
        // supysonic reads "supysonic.conf" from its working directory.
        QFile conf(dir + "/supysonic.conf");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[base]\ndatabase_uri = sqlite:///" + dir.toUtf8() + "/db.sqlite\n[webapp]\ncache_dir = " +
                   dir.toUtf8() + "/cache\n");
        conf.close();
        run("supysonic-cli", {"user", "add", "alice", "-p", "secret"});
        run("supysonic-cli", {"folder", "add", "music", dir + "/music"});
        run("supysonic-cli", {"folder", "scan", "music"});

        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
        probe.close();
        server.setWorkingDirectory(dir);
        server.start("supysonic-server", {"-S", "waitress", "-h", "127.0.0.1", "-p", QString::number(port)});
        ASSERT_TRUE(server.waitForStarted(10'000));
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(100)) {
                return;
            }
            QThread::msleep(100);
        }
        FAIL() << "supysonic did not start";
    }

    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5'000)) {
                server.kill();
                server.waitForFinished(5'000);
            }
        }
        SubsonicCredentialsStore::resetForTesting();
        SubsonicHeadersStore::resetForTesting();
        SubsonicTrustStore::resetForTesting();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    void run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(dir);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(60'000)) << program.toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    QString dir;
    quint16 port = 0;
    QProcess server;
    ManualClock clock;
    SubsonicTrustCoordinator trust;
    SubsonicSession session{trust};
};

TEST_F(SubsonicServerIntegrationTest, PingsAndReportsTheServersRefusalOfATokenSignIn)
{
    // This server knows only the plain-password parameter, which Larkspin
    // never sends: its refusal of the token sign-in reaches the user as the
    // server's own sentence, and an API key gets the API-key sentence.
    SubsonicClient client(session, clock);
    const auto token = SubsonicCredentials::make(QUrl(base()), "alice", "0123456789abcdef0123456789abcdef",
                                                 "abcdef", std::nullopt);
    const auto refused = QCoro::waitFor(client.requestJSON("ping", {}, {}, token));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, SubsonicClientError::Kind::apiError);
    EXPECT_EQ(refused.error().description(), "A required parameter is missing.");
    const auto key = SubsonicCredentials::make(QUrl(base()), "", "", "", QStringLiteral("wrong"));
    const auto keyRefused = QCoro::waitFor(client.requestJSON("ping", {}, {}, key));
    ASSERT_FALSE(keyRefused);
    EXPECT_EQ(keyRefused.error().description(),
              "This server doesn't support API keys yet. Sign in with username & password instead.");

    // The store's connection test ends in an error and stores nothing.
    SubsonicStore store(nullptr, clock, session);
    store.setServerURL(base());
    store.setUsername("alice");
    auto test = store.testConnection(SubsonicStore::SignInMode::password, QStringLiteral("secret"), {}, {}, {});
    for (int i = 0; i < 100 && !test.isReady(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        clock.advance(std::chrono::seconds(61)); // the https form meets a plain server
    }
    ASSERT_TRUE(test.isReady());
    EXPECT_EQ(store.connectionState().kind, SubsonicStore::ConnectionState::Kind::error);
    EXPECT_FALSE(SubsonicCredentialsStore::isConfigured());
}

TEST_F(SubsonicServerIntegrationTest, StreamsASongThroughTheRelayWithSeeking)
{
    // Sign in the way this server accepts, to reach a real stream: the relay
    // is given the finished address, as the store gives it a signed one.
    QNetworkAccessManager direct;
    QUrl search(base() + "/rest/search3.view");
    search.setQuery("u=alice&p=secret&v=1.10.2&c=test&f=json&query=&songCount=10");
    QNetworkReply* listing = direct.get(QNetworkRequest(search));
    QCoro::waitFor(qCoro(listing).waitForFinished());
    const auto body = SubsonicResponse::decode(listing->readAll());
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->searchResult3 && body->searchResult3->song);
    ASSERT_EQ(body->searchResult3->song->size(), 3);
    const QString id = body->searchResult3->song->first().id;

    QUrl origin(base() + "/rest/stream.view");
    origin.setQuery("u=alice&p=secret&v=1.10.2&c=test&format=raw&id=" + id);
    QNetworkReply* whole = direct.get(QNetworkRequest(origin));
    QCoro::waitFor(qCoro(whole).waitForFinished());
    const QByteArray song = whole->readAll();
    ASSERT_GT(song.size(), 1000);

    SubsonicStreamRelay relay(session);
    const QUrl url = relay.relayURL(origin);
    QNetworkAccessManager player;
    QNetworkReply* relayed = player.get(QNetworkRequest(url));
    QCoro::waitFor(qCoro(relayed).waitForFinished());
    EXPECT_EQ(relayed->readAll(), song);

    QNetworkRequest seek(url);
    seek.setRawHeader("Range", "bytes=1000-");
    QNetworkReply* tail = player.get(seek);
    QCoro::waitFor(qCoro(tail).waitForFinished());
    EXPECT_EQ(tail->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    EXPECT_EQ(tail->readAll(), song.mid(1000));
}

} // namespace
} // namespace larkspin
