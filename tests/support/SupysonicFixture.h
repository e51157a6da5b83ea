#pragma once

// Kept in a header so that every integration test that needs the real server
// can share it (the integration executable only compiles *IntegrationTest.cpp).

#include "signin/KeychainStore.h"
#include "sources/subsonic/SubsonicAuth.h"
#include "tests/support/OfflineNetwork.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/TokenCheckingProxy.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/TempAppFolders.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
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
#include <iostream>
#include <memory>
#include <sys/prctl.h>

namespace larkspin::test {

// A real Subsonic server (supysonic) on 127.0.0.1 with generated songs
// ("Song 1", "Song 2", … by "Tester" on the album "Tones", each a sine tone of
// `songSeconds`), behind a proxy that turns our salted-token sign-in into the
// plain-password form this server understands (and refuses a wrong token
// itself). Set up in the fixture's temporary folder; the server is stopped
// after each test, and dies with the test process if that is killed.
// Derived fixtures may change songCount and songSeconds in their constructor.
class SupysonicFixture : public TempAppFolders, protected SubsonicTestObjects {
protected:
    static constexpr const char* user = "alice";
    static constexpr const char* password = "secret";

    void SetUp() override
    {
        TempAppFolders::SetUp();
        if (QStandardPaths::findExecutable("supysonic-server").isEmpty() ||
            QStandardPaths::findExecutable("sox").isEmpty()) {
            GTEST_SKIP() << "supysonic or sox is not installed (scripts/install-deps installs both)";
        }
        KeychainStore::setBackend(keychain);

        dir = root() + "/supysonic";
        const QString music = dir + "/music/Tester/Tones";
        ASSERT_TRUE(QDir().mkpath(music));
        for (int i = 1; i <= songCount; ++i) {
            run("sox", {"-n", "-r", "44100", "-c", "2", "--comment", QStringLiteral("TITLE=Song %1").arg(i),
                        "--add-comment", "ARTIST=Tester", "--add-comment", "ALBUM=Tones", "--add-comment",
                        QStringLiteral("TRACKNUMBER=%1").arg(i), music + QStringLiteral("/song%1.flac").arg(i),
                        "synth", QString::number(songSeconds), "sine", QString::number(300 + 100 * i)});
        }
        // supysonic reads "supysonic.conf" from its working directory; an
        // absolute sqlite path takes four slashes.
        QFile conf(dir + "/supysonic.conf");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[base]\ndatabase_uri = sqlite:///" + dir.toUtf8() + "/db.sqlite\n[webapp]\ncache_dir = " +
                   dir.toUtf8() + "/cache\n");
        conf.close();
        run("supysonic-cli", {"user", "add", user, "-p", password});
        run("supysonic-cli", {"folder", "add", "music", dir + "/music"});
        run("supysonic-cli", {"folder", "scan", "music"});

        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
        probe.close();
        QProcess& process = server.prepare(SIGKILL);
        process.setWorkingDirectory(dir);
        // Its lyrics answer asks an outside service for what the folder lacks.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        keepChildOnThisMachine(env);
        process.setProcessEnvironment(env);
        const QString failed =
            server.start("supysonic-server", {"-S", "waitress", "-h", "127.0.0.1", "-p", QString::number(port)});
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        // The server prints nothing when it is ready: try its port until it
        // answers. Python's start-up alone takes over 10 s when the machine
        // runs several builds at once.
        const QString down = server.waitUntilUp(
            QStringLiteral("answer on port %1").arg(port),
            [this] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                return socket.waitForConnected(100);
            },
            kPeerBudgetMs, 100);
        ASSERT_TRUE(down.isEmpty()) << down.toStdString();
        proxy = std::make_unique<TokenCheckingProxy>(user, password, port);
        ASSERT_TRUE(proxy->listen());
    }

    void TearDown() override
    {
        proxy.reset();
        server.stop(5'000);
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    void run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(dir);
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(kPeerBudgetMs)) << program.toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // Stores a salted-token sign-in for the proxy, as a connection test would.
    void signInWithPassword(const QString& typed)
    {
        const QString salt = *SubsonicAuth::makeSalt(16);
        ASSERT_TRUE(QCoro::waitFor(credentialStore.save(QUrl(proxy->base()), user, SubsonicAuth::token(typed, salt), salt,
                                                   std::nullopt)));
    }

    // The server's own address for a REST call with the plain password, past
    // the proxy: what the test checks the server with, never what the
    // application sends.
    QUrl directURL(const QString& endpoint, const QList<QPair<QString, QString>>& items = {}) const
    {
        QUrl url(QStringLiteral("http://127.0.0.1:%1/rest/%2.view").arg(port).arg(endpoint));
        QUrlQuery query;
        query.setQueryItems({{"u", user}, {"p", password}, {"v", "1.16.1"}, {"c", "test"}, {"f", "json"}});
        for (const auto& item : items) {
            query.addQueryItem(item.first, item.second);
        }
        url.setQuery(query);
        return url;
    }

    // One JSON call straight to the server; the envelope's content, or an
    // empty object when the call failed.
    // A failed call says why on the test's error output, as a failing
    // test's only record of what the server answered.
    QJsonObject direct(const QString& endpoint, const QList<QPair<QString, QString>>& items = {})
    {
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(directURL(endpoint, items)));
        QCoro::waitFor(qCoro(reply).waitForFinished());
        reply->deleteLater();
        const QByteArray bytes = reply->readAll();
        const QJsonObject body = QJsonDocument::fromJson(bytes).object().value("subsonic-response").toObject();
        if (body.value("status").toString() == "ok") {
            return body;
        }
        std::cerr << "supysonic's " << endpoint.toStdString() << " failed: " << reply->errorString().toStdString()
                  << "; answered " << bytes.left(300).toStdString() << '\n';
        return {};
    }

    // How often the server has counted each song as played (it counts the
    // streams it served), by title, read from its database; empty when it
    // cannot be read.
    QHash<QString, int> playCounts()
    {
        QProcess process;
        // The system interpreter that runs the server itself.
        process.start(QStandardPaths::findExecutable("python3", {"/usr/bin"}),
                      {"-c",
                       "import sqlite3, sys\n"
                       "for title, count in sqlite3.connect(sys.argv[1]).execute('select title, play_count from track'):\n"
                       "    print(f'{title}\\t{count}')",
                       dir + "/db.sqlite"});
        QHash<QString, int> counts;
        if (!process.waitForFinished(10'000) || process.exitCode() != 0) {
            return counts;
        }
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 2) {
                counts.insert(QString::fromUtf8(fields[0]), fields[1].toInt());
            }
        }
        return counts;
    }

    int songCount = 3;
    double songSeconds = 2;
    std::shared_ptr<FakeKeychainBackend> keychain = std::make_shared<FakeKeychainBackend>();
    QString dir;
    quint16 port = 0;
    ChildProcess server;
    std::unique_ptr<TokenCheckingProxy> proxy;
};

// The server as a member of a fixture of another kind, which starts and
// stops it around each test.
class SupysonicServer final : public SupysonicFixture {
public:
    void start() { SetUp(); }
    void stop() { TearDown(); }
    void signIn() { signInWithPassword(QString::fromLatin1(password)); }
    SubsonicSession& serverSession() { return session; }
    const QList<QByteArray>& targets() const { return proxy->targets(); }
    void TestBody() override {}
};

} // namespace larkspin::test
