/*
 * Runs the Subsonic client and its stream relay against real TLS servers on loopback, with
 * self-signed certificates that the openssl tool makes for each test. The client and the relay
 * share one session, so a certificate refused or pinned through a ping decides what happens to a
 * stream as well. A refused handshake leaves a prompt with the trust coordinator, and accepting
 * that prompt writes the pin for the host. For a public host name the requests go through a small
 * proxy that leads back to the local server. The fake keychain has to be installed before
 * credentials or pins are saved.
 */
#include "signin/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicStreamRelay.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/SubsonicTlsServer.h"
#include "tests/support/TempAppFolders.h"

#include <QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QCoroNetworkReply>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

namespace larkspin {
namespace {

using Kind = SubsonicClientError::Kind;

using test::TlsServer;
using test::songBody;

// An HTTP proxy that answers CONNECT and tunnels every connection to one
// loopback port, whatever host was asked for: how a public host name reaches
// the local test server without a name server.
class ConnectTunnel {
public:
    explicit ConnectTunnel(quint16 target) : target_(target)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
        // Port 0 lets the system pick a free port, so port() has a meaning once this call has run.
        server_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server_.serverPort(); }
    const QList<QByteArray>& requests() const { return requests_; }

private:
    void accept()
    {
        // One newConnection signal can stand for several waiting sockets, so the queue is drained
        // here.
        while (QTcpSocket* client = server_.nextPendingConnection()) {
            // Shared by the two lambdas below, because the head is filled in one and its remainder
            // is sent on in the other.
            auto head = std::make_shared<QByteArray>();
            // A child of the client socket, so that deleting the client deletes both ends of the
            // tunnel.
            auto* upstream = new QTcpSocket(client);
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, upstream, head] {
                // While upstream is unconnected the CONNECT head is still being collected. From
                // connectToHost on, the bytes are passed through unread, as they belong to the TLS
                // session.
                if (upstream->state() != QAbstractSocket::UnconnectedState) {
                    upstream->write(client->readAll());
                    return;
                }
                head->append(client->readAll());
                // The head may arrive in pieces; nothing is done until its closing blank line is
                // there.
                if (!head->contains("\r\n\r\n")) {
                    return;
                }
                // Keeps the request line alone, such as "CONNECT music.example.com:443 HTTP/1.1",
                // from which a test can see the host that was asked for.
                requests_.append(head->left(head->indexOf("\r\n")));
                // The 200 waits for the upstream connection, since the client starts its TLS
                // handshake as soon as it reads that answer.
                QObject::connect(upstream, &QTcpSocket::connected, upstream, [client, upstream, head] {
                    client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                    // Whatever came in behind the head is already tunnel data; the 4 skips the
                    // blank line's own bytes.
                    upstream->write(head->mid(head->indexOf("\r\n\r\n") + 4));
                });
                upstream->connectToHost(QHostAddress::LocalHost, target_);
            });
            QObject::connect(upstream, &QTcpSocket::readyRead, upstream,
                             [client, upstream] { client->write(upstream->readAll()); });
            QObject::connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    }

    quint16 target_;
    QTcpServer server_;
    QList<QByteArray> requests_;
};

// Fixture with two key pairs, "first" and "second", so that a test can present a different
// certificate on the same host.
class SubsonicTlsIntegrationTest : public test::TempAppFolders, protected test::SubsonicTestObjects {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        // Skipping here leaves the test body out, but TearDown still runs, so it must cope with a
        // setup that stopped early.
        if (QStandardPaths::findExecutable("openssl").isEmpty() || !QSslSocket::supportsSsl()) {
            GTEST_SKIP() << "openssl or TLS support is missing";
        }
        KeychainStore::setBackend(keychain);
        for (const char* name : {"first", "second"}) {
            QProcess openssl;
            // Runs in the child before openssl starts: the kernel kills openssl if the test
            // process dies, so no stray process is left behind.
            openssl.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
            // -nodes leaves the key without a passphrase, so it can be loaded unattended. The CN
            // is what the prompt later shows as its subject, "larkspin-first" for the first pair.
            openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                      "-nodes", "-days", "2", "-subj", QStringLiteral("/CN=larkspin-%1").arg(name),
                                      "-keyout", path(name, "key"), "-out", path(name, "crt")});
            ASSERT_TRUE(openssl.waitForFinished(30'000));
            ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        }
    }

    void TearDown() override
    {
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    QString path(const char* name, const char* kind) const { return root() + '/' + name + '.' + kind; }

    // The request itself names no server: the address reaches the client through the saved
    // credentials, so each call also moves the client to the given base.
    SubsonicResult<SubsonicResponseBody> pingAt(const QString& base)
    {
        EXPECT_TRUE(QCoro::waitFor(credentialStore.save(QUrl(base), "alice", "tok", "salt", std::nullopt)));
        return QCoro::waitFor(client.requestJSON("ping", {}));
    }

    // What the player gets from the relay for a song on that server.
    QByteArray playThroughRelay(const QString& base, int* status)
    {
        QNetworkReply* reply = player.get(QNetworkRequest(relay.relayURL(QUrl(base + "/rest/stream.view?id=1"))));
        QCoro::waitFor(qCoro(reply).waitForFinished());
        // Deletion waits for the event loop, so the reply can still be read below. The status is 0
        // if no HTTP answer came at all.
        reply->deleteLater();
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return reply->readAll();
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    ManualClock clock;
    SubsonicClient client{session, clock};
    SubsonicStreamRelay relay{session};
    QNetworkAccessManager player;
};

TEST_F(SubsonicTlsIntegrationTest, LocalServerIsPromptedThenPinnedAndAChangedCertificateIsRefused)
{
    TlsServer first(path("first", "crt"), path("first", "key"));
    ASSERT_FALSE(first.certificate.isNull());
    const QString fingerprint = SubsonicCertificatePrompt::fingerprintOf(first.certificate);
    int prompts = 0;
    QObject::connect(&trust, &SubsonicTrustCoordinator::certificatePromptChanged, &trust, [&prompts] { ++prompts; });

    // Not pinned: refused, and the user is asked.
    auto result = pingAt(first.base());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::certificateNotTrusted);
    std::optional<SubsonicCertificatePrompt> prompt = trust.storedPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->host, "127.0.0.1");
    EXPECT_EQ(prompt->fingerprint, fingerprint);
    EXPECT_EQ(prompt->subject, "larkspin-first");
    EXPECT_FALSE(prompt->isChange);
    // Lets queued notifications arrive first, so the count would also show a second one.
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts, 1);
    QStringList failures;
    QObject::connect(&relay, &SubsonicStreamRelay::streamFailed, &relay,
                     [&failures](const QUrl&, const QString& message) { failures.append(message); });
    int status = 0;
    playThroughRelay(first.base(), &status);
    EXPECT_EQ(status, 502);
    EXPECT_EQ(failures, QStringList{SubsonicClientError::make(Kind::certificateNotTrusted).description()});
    // Neither the ping nor the stream got as far as being served.
    EXPECT_EQ(first.served(), 0);

    // The user trusts it: the leaf's SHA-256 is pinned and both requests and
    // streams go through.
    const Result<bool> pinned = QCoro::waitFor(trust.trustPendingCertificate());
    ASSERT_TRUE(pinned);
    EXPECT_TRUE(*pinned);
    EXPECT_EQ(pinStore.loadAll().value("127.0.0.1"), fingerprint);
    EXPECT_FALSE(trust.storedPrompt());
    result = pingAt(first.base());
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(playThroughRelay(first.base(), &status), songBody());
    EXPECT_EQ(status, 200);
    // One ping and one stream since the pin was set; the refused attempts before it added nothing.
    EXPECT_EQ(first.served(), 2);

    // Another certificate on the same host: refused, asked as a change, and
    // the old pin stays until the user decides.
    TlsServer second(path("second", "crt"), path("second", "key"));
    result = pingAt(second.base());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::certificateNotTrusted);
    prompt = trust.storedPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->isChange);
    EXPECT_EQ(prompt->fingerprint, SubsonicCertificatePrompt::fingerprintOf(second.certificate));
    EXPECT_EQ(pinStore.loadAll().value("127.0.0.1"), fingerprint);
    playThroughRelay(second.base(), &status);
    EXPECT_EQ(status, 502);
    EXPECT_EQ(second.served(), 0);
}

TEST_F(SubsonicTlsIntegrationTest, PublicHostIsNeverPromptedAndNeverPinned)
{
    TlsServer server(path("first", "crt"), path("first", "key"));
    ConnectTunnel tunnel(server.port());
    // Must be set before the ping, as the name is then handed to the proxy instead of being looked
    // up.
    session.manager().setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", tunnel.port()));
    // Even a pin planted for the name does not make a public host trusted.
    ASSERT_TRUE(QCoro::waitFor(pinStore.pin("music.example.com", SubsonicCertificatePrompt::fingerprintOf(server.certificate))));

    const auto result = pingAt(QStringLiteral("https://music.example.com"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::certificateNotTrusted);
    // A single CONNECT shows that the ping did go out through the tunnel and was not tried again
    // after the refusal.
    ASSERT_EQ(tunnel.requests().size(), 1);
    EXPECT_TRUE(tunnel.requests().first().startsWith("CONNECT music.example.com:443 "));
    EXPECT_FALSE(trust.storedPrompt());
    // With no prompt waiting, accepting is not an error: the call succeeds and answers false,
    // meaning nothing was pinned.
    const Result<bool> pinned = QCoro::waitFor(trust.trustPendingCertificate());
    ASSERT_TRUE(pinned);
    EXPECT_FALSE(*pinned);
    EXPECT_EQ(server.served(), 0);
}

} // namespace
} // namespace larkspin
