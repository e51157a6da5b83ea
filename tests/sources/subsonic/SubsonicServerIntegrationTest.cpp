#include "app/KeychainStore.h"
#include "tests/support/RealTimeWait.h"
#include "core/async/ManualClock.h"
#include "sources/subsonic/SubsonicAuth.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicStore.h"
#include "sources/subsonic/SubsonicStreamRelay.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "sources/subsonic/SubsonicTrustStore.h"
#include "tests/sources/subsonic/TokenCheckingProxy.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QCoroNetworkReply>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

namespace larkspin {
namespace {

using State = SubsonicStore::ConnectionState;
using Mode = SubsonicStore::SignInMode;

// A real Subsonic server (supysonic) on 127.0.0.1 with three generated songs,
// behind a proxy that turns our salted-token sign-in into the plain-password
// form this server understands (and refuses a wrong token itself). Set up in
// the fixture's temporary folder; the server is stopped after each test, and
// dies with the test process if that is killed.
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
                        "--add-comment", "ARTIST=Tester", "--add-comment", "ALBUM=Tones", "--add-comment",
                        QStringLiteral("TRACKNUMBER=%1").arg(i), music + QStringLiteral("/song%1.flac").arg(i),
                        "synth", "2", "sine", QString::number(300 + 100 * i)});
        }
        // supysonic reads "supysonic.conf" from its working directory; an
        // absolute sqlite path takes four slashes.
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
        server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        server.start("supysonic-server", {"-S", "waitress", "-h", "127.0.0.1", "-p", QString::number(port)});
        ASSERT_TRUE(server.waitForStarted(10'000));
        // The server prints nothing when it is ready: try its port until it answers.
        const bool up = test::waitUntil(
            [this] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                return socket.waitForConnected(100);
            },
            10'000, 100);
        ASSERT_TRUE(up) << "supysonic did not start";
        proxy = std::make_unique<test::TokenCheckingProxy>("alice", "secret", port);
        ASSERT_TRUE(proxy->listen());
    }

    void TearDown() override
    {
        proxy.reset();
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
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(60'000)) << program.toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    void signInWithPassword(const QString& password)
    {
        const QString salt = *SubsonicAuth::makeSalt(16);
        ASSERT_TRUE(SubsonicCredentialsStore::save(QUrl(proxy->base()), "alice", SubsonicAuth::token(password, salt),
                                                   salt, std::nullopt));
    }

    QByteArray get(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& range = {},
                   int* status = nullptr)
    {
        QNetworkRequest request(url);
        if (!range.isEmpty()) {
            request.setRawHeader("Range", range);
        }
        QNetworkReply* reply = manager.get(request);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        reply->deleteLater();
        if (status) {
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        }
        return reply->readAll();
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    QString dir;
    quint16 port = 0;
    QProcess server;
    std::unique_ptr<test::TokenCheckingProxy> proxy;
    ManualClock clock;
    SubsonicTrustCoordinator trust;
    SubsonicSession session{trust};
};

TEST_F(SubsonicServerIntegrationTest, ConnectionTestSignsInWithAPasswordAndAWrongOneKeepsTheSignIn)
{
    SubsonicStore store(nullptr, clock, session);
    store.setServerURL(proxy->base());
    store.setUsername(" alice ");
    QCoro::waitFor(store.testConnection(Mode::password, QStringLiteral("secret"), {}, {}, {}));
    ASSERT_EQ(store.connectionState(), State::connected()) << store.connectionMessage().toStdString();
    EXPECT_EQ(store.serverURL(), proxy->base());
    EXPECT_EQ(store.username(), "alice");
    const std::optional<SubsonicCredentials> stored = SubsonicCredentialsStore::load();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->serverURL, QUrl(proxy->base()));
    EXPECT_EQ(stored->token, SubsonicAuth::token("secret", stored->salt));
    EXPECT_EQ(proxy->refused(), 0);
    for (const QByteArray& target : proxy->targets()) {
        const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
        EXPECT_FALSE(query.hasQueryItem("p")) << target.toStdString();
        EXPECT_TRUE(query.hasQueryItem("t")) << target.toStdString();
    }

    // The health check pings with what was stored.
    QCoro::waitFor(store.performHealthCheck("test", true));
    EXPECT_EQ(store.connectionState(), State::connected());

    // A wrong password is refused, and the sign-in that worked stays exactly
    // as it was (the https form of the address is tried too and fails).
    QCoro::waitFor(store.testConnection(Mode::password, QStringLiteral("Secret"), {}, {}, {}));
    EXPECT_EQ(store.connectionState().kind, State::Kind::error);
    EXPECT_EQ(proxy->refused(), 1);
    EXPECT_EQ(SubsonicCredentialsStore::load(), stored);

    // The same refusal as the client reports it: the server's code and text.
    SubsonicClient client(session, clock);
    const auto wrong = SubsonicCredentials::make(QUrl(proxy->base()), "alice", SubsonicAuth::token("Secret", "abc"),
                                                 "abc", std::nullopt);
    const auto refused = QCoro::waitFor(client.requestJSON("ping", {}, {}, wrong));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, SubsonicClientError::Kind::apiError);
    EXPECT_EQ(refused.error().apiCode, 40);
    EXPECT_EQ(refused.error().description(), "Wrong username or password.");

    // This server has no API keys: the user is told to use the password.
    const auto key = SubsonicCredentials::make(QUrl(proxy->base()), "", "", "", QStringLiteral("some-key"));
    const auto keyRefused = QCoro::waitFor(client.requestJSON("ping", {}, {}, key));
    ASSERT_FALSE(keyRefused);
    EXPECT_EQ(keyRefused.error().description(),
              "This server doesn't support API keys yet. Sign in with username & password instead.");
}

TEST_F(SubsonicServerIntegrationTest, WalksTheLibraryStarsAndScrobbles)
{
    signInWithPassword("secret");
    SubsonicClient client(session, clock);
    const auto songs = QCoro::waitFor(client.fetchLibrarySongs(10));
    ASSERT_TRUE(songs) << songs.error().description().toStdString();
    ASSERT_EQ(songs->size(), 3);
    QStringList titles;
    for (const SubsonicSong& song : *songs) {
        titles.append(song.title.value_or(QString()));
        EXPECT_EQ(song.artist, "Tester");
        EXPECT_EQ(song.album, "Tones");
        EXPECT_EQ(song.duration, 2);
    }
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Song 1", "Song 2", "Song 3"}));

    // A limit below the library's size stops at the limit.
    const auto two = QCoro::waitFor(client.fetchLibrarySongs(2));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), 2);

    const QString id = songs->first().id;
    ASSERT_TRUE(QCoro::waitFor(client.setStarred(id, true)));
    auto starred = QCoro::waitFor(client.getStarredSongs());
    ASSERT_TRUE(starred);
    ASSERT_EQ(starred->size(), 1);
    EXPECT_EQ(starred->first().id, id);
    ASSERT_TRUE(QCoro::waitFor(client.setStarred(id, false)));
    starred = QCoro::waitFor(client.getStarredSongs());
    ASSERT_TRUE(starred);
    EXPECT_TRUE(starred->isEmpty());

    EXPECT_TRUE(QCoro::waitFor(client.requestJSON("scrobble", {{"id", id}, {"submission", "false"}})));

    // A song without artwork: a clear error, not a crash or an empty success.
    const auto art = QCoro::waitFor(client.getCoverArt(id, 320));
    if (art) {
        EXPECT_FALSE(art->isEmpty());
    } else {
        EXPECT_NE(art.error().kind, SubsonicClientError::Kind::decodingFailed);
    }
    EXPECT_EQ(proxy->refused(), 0);
}

TEST_F(SubsonicServerIntegrationTest, StreamsASongThroughTheRelayWithSeeking)
{
    signInWithPassword("secret");
    SubsonicClient client(session, clock);
    const auto songs = QCoro::waitFor(client.searchSongs("", 10, 0));
    ASSERT_TRUE(songs);
    ASSERT_FALSE(songs->isEmpty());
    const QString id = songs->first().id;

    // The whole file, fetched from the server directly as the reference.
    QNetworkAccessManager direct;
    QUrl reference(QStringLiteral("http://127.0.0.1:%1/rest/stream.view").arg(port));
    reference.setQuery("u=alice&p=secret&v=1.16.1&c=test&id=" + id);
    const QByteArray song = get(direct, reference);
    ASSERT_GT(song.size(), 1000);
    ASSERT_TRUE(song.startsWith("fLaC"));

    // The store's stream address, signed with the token, through the relay.
    const auto origin = client.makeURL("stream", false, {{"id", id}});
    ASSERT_TRUE(origin);
    SubsonicStreamRelay relay(session);
    const QUrl url = relay.relayURL(*origin);
    EXPECT_FALSE(url.toString().contains("t="));
    QNetworkAccessManager player;
    int status = 0;
    EXPECT_EQ(get(player, url, {}, &status), song);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(get(player, url, "bytes=1000-", &status), song.mid(1000));
    EXPECT_EQ(status, 206);
    EXPECT_EQ(get(player, url, "bytes=10-19", &status), song.mid(10, 10));
    EXPECT_EQ(status, 206);
    EXPECT_EQ(proxy->refused(), 0);
}

} // namespace
} // namespace larkspin
