/*
 * Has the openssl program make a throwaway certificate, and serves HTTPS with it on a port the
 * system picks. A test writes the two PEM files first, then builds the server from their paths.
 * Accepting, reading and answering all hang on Qt signals, so the server's thread must run an
 * event loop while a client waits.
 */
#pragma once

// An HTTPS Subsonic stand-in on 127.0.0.1 for the trust tests, with a
// certificate the test makes itself.

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace larkspin::test {

// Writes a self-signed EC certificate for "CN=<commonName>", valid for two
// days, and its key; the error output of openssl, or empty on success.
inline QString makeSelfSignedCertificate(const QString& commonName, const QString& certificatePath,
                                         const QString& keyPath)
{
    QProcess openssl;
    // Has the kernel kill openssl if the test dies first; this is set in the child and survives
    // its exec.
    openssl.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=") + commonName, QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"),
                   certificatePath});
    if (!openssl.waitForFinished(30'000) || openssl.exitCode() != 0) {
        const QString why = QString::fromUtf8(openssl.readAllStandardError());
        // Must not be empty, since empty means success: an openssl that is missing or hangs may
        // have printed nothing.
        return why.isEmpty() ? QStringLiteral("openssl did not finish") : why;
    }
    return {};
}

inline const QByteArray pingBody = R"({"subsonic-response":{"status":"ok","version":"1.16.1"}})";

// Gives the same 200,000 bytes on each call, so a test can compare what it received. Byte i is i *
// 13 cut to eight bits: 0, 13, 26, and at i = 20, 260 becomes 4.
inline QByteArray songBody()
{
    QByteArray song;
    for (int i = 0; i < 200'000; ++i) {
        song.append(char(i * 13));
    }
    return song;
}

// An HTTPS server on 127.0.0.1 with a certificate made by the test: "ping"
// answers the API's "ok", every other path a fixed "song". One request per
// connection.
class TlsServer {
public:
    TlsServer(const QString& certificatePath, const QString& keyPath)
    {
        QFile certificateFile(certificatePath);
        QFile keyFile(keyPath);
        // Without both files the server never listens: port() stays 0 and certificate stays null.
        if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            return;
        }
        certificate = QSslCertificate(certificateFile.readAll(), QSsl::Pem);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(tls);
        QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, &server_, [this] { accept(); });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return server_.serverPort(); }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }
    int served() const { return served_; }

    QSslCertificate certificate;

private:
    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Headers may come in several reads, so they gather in a buffer that lives as long as
            // the lambda holding it.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n")) {
                    return;
                }
                // Counted only once the blank line ending the headers is in, so a client that
                // leaves after the handshake adds nothing.
                ++served_;
                // The second word of the request line: "GET /rest/ping.view?v=1 HTTP/1.1" gives
                // "/rest/ping.view?v=1". Matching the start alone lets a query follow.
                const QByteArray target = buffer->split(' ').value(1);
                const QByteArray body = target.startsWith("/rest/ping.view") ? pingBody : songBody();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QSslServer server_;
    int served_ = 0;
};

} // namespace larkspin::test
