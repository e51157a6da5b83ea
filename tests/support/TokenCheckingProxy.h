/*
 * Puts a rewriting relay between an HTTP client and a server on loopback, driven by socket
 * signals, so the thread that uses it needs a running event loop. Each accepted socket gets its
 * own state, which gathers bytes until the request head is complete. The head's target then goes
 * through the credential check, which yields either a new target to send upstream or a refusal
 * answered on the spot. After that, bytes are relayed in both directions until one side closes,
 * and the other is closed with it. Targets and refusals are recorded along the way for tests to
 * read.
 */
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <optional>

// Kept in a header so that the integration executable, which only compiles
// *IntegrationTest.cpp files, can use it.
namespace larkspin::test {

// A loopback proxy in front of a Subsonic server that only understands the
// plain-password sign-in. It checks the salted token our client sends
// (t = md5(password + s) for the one known user), replaces u/t/s with u/p and
// forwards the request; a wrong token is answered with the API's error 40
// without reaching the server. API-key requests pass unchanged. Anything that
// is not an HTTP request (a TLS hello, say) is cut off at once.
class TokenCheckingProxy {
public:
    TokenCheckingProxy(QString username, QString password, quint16 upstreamPort)
        : username_(std::move(username)), password_(std::move(password)), upstreamPort_(upstreamPort)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    }

    // Port 0 lets the system pick a free port, so port() and base() are useful only after this has
    // returned true.
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server_.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // Request targets exactly as the client sent them.
    const QList<QByteArray>& targets() const { return targets_; }
    // Counts requests answered with error 40; connections aborted as malformed are not included.
    int refused() const { return refused_; }

private:
    // Shared by the lambdas on the client socket and freed with them. The QPointers become null
    // when their sockets are deleted.
    struct Connection {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray head;
        bool forwarding = false;
    };

    void accept()
    {
        // One newConnection signal may stand for several waiting clients, so the queue is drained.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto connection = std::make_shared<Connection>();
            connection->client = socket;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] { onClientData(*connection); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [connection] {
                if (connection->upstream) {
                    connection->upstream->abort();
                    connection->upstream->deleteLater();
                }
                if (connection->client) {
                    connection->client->deleteLater();
                }
            });
        }
    }

    void onClientData(Connection& connection)
    {
        QTcpSocket* client = connection.client;
        if (connection.forwarding) {
            if (connection.upstream) {
                connection.upstream->write(client->readAll());
            }
            return;
        }
        connection.head += client->readAll();
        // The first byte is enough: HTTP methods start with a capital letter, a TLS hello with
        // byte 0x16. Waiting for the blank line instead would leave such a client hanging.
        if (!connection.head.isEmpty() && !(connection.head[0] >= 'A' && connection.head[0] <= 'Z')) {
            client->abort();
            return;
        }
        const qsizetype end = connection.head.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        // Body bytes that arrived together with the head; they must follow it upstream.
        const QByteArray rest = connection.head.mid(end + 4);
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() takes off.
        QList<QByteArray> lines = connection.head.left(end).split('\n');
        QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3) {
            client->abort();
            return;
        }
        // Recorded before the check, so refused requests are listed too.
        targets_.append(requestLine[1]);
        const std::optional<QByteArray> target = rewrite(requestLine[1]);
        if (!target) {
            ++refused_;
            const QByteArray body =
                R"({"subsonic-response":{"status":"failed","version":"1.16.1",)"
                R"("error":{"code":40,"message":"Wrong username or password."}}})";
            client->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            // Unlike abort(), this sends the pending reply before closing.
            client->disconnectFromHost();
            return;
        }
        QByteArray head = requestLine[0] + ' ' + *target + ' ' + requestLine[2] + "\r\n";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
            if (name != "connection" && name != "keep-alive") {
                head += line + "\r\n";
            }
        }
        // One request per connection: later client bytes are relayed without being parsed, so a
        // second request would miss the rewrite.
        head += "Connection: close\r\n\r\n";
        connection.forwarding = true;

        auto* upstream = new QTcpSocket(client);
        connection.upstream = upstream;
        QPointer<QTcpSocket> back = client;
        // Head and rest are captured by value because onClientData() has returned by the time the
        // connection is up.
        QObject::connect(upstream, &QTcpSocket::connected, upstream, [upstream, head, rest] {
            upstream->write(head + rest);
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, upstream, [upstream, back] {
            if (back) {
                back->write(upstream->readAll());
            }
        });
        QObject::connect(upstream, &QTcpSocket::disconnected, upstream, [back] {
            if (back) {
                back->disconnectFromHost();
            }
        });
        // A failed connection attempt drops the client. The server's ordinary close is also
        // reported as an error, but while still connected, and is left to the disconnected
        // handler.
        QObject::connect(upstream, &QTcpSocket::errorOccurred, upstream, [upstream, back](QAbstractSocket::SocketError) {
            if (back && upstream->state() != QAbstractSocket::ConnectedState) {
                back->abort();
            }
        });
        upstream->connectToHost(QHostAddress::LocalHost, upstreamPort_);
    }

    // The target with u/t/s replaced by u/p, the target unchanged for an
    // API-key request, or none when the token does not match.
    std::optional<QByteArray> rewrite(const QByteArray& target) const
    {
        const qsizetype mark = target.indexOf('?');
        if (mark < 0) {
            return target;
        }
        const QList<QByteArray> pairs = target.mid(mark + 1).split('&');
        QByteArray user;
        QByteArray token;
        QByteArray salt;
        bool apiKey = false;
        QList<QByteArray> kept;
        for (const QByteArray& pair : pairs) {
            const QByteArray key = pair.left(pair.indexOf('='));
            const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(key.size() + 1));
            if (key == "u") {
                user = value;
                // With password "a&b", "u=amy&t=X&s=Y&v=1" becomes "u=amy&p=a%26b&v=1"; unencoded,
                // the '&' would split the password.
                kept.append("u=" + QUrl::toPercentEncoding(QString::fromUtf8(value)) + "&p=" +
                            QUrl::toPercentEncoding(password_));
            } else if (key == "t") {
                token = value;
            } else if (key == "s") {
                salt = value;
            } else if (key == "p") {
                return std::nullopt; // our client never sends the password itself
            } else {
                apiKey = apiKey || key == "apiKey";
                kept.append(pair);
            }
        }
        // A request with both a key and a user name still has to pass the token check.
        if (apiKey && user.isEmpty()) {
            return target;
        }
        // toHex() gives lower-case digits, so a token in upper case does not match.
        const QByteArray expected =
            QCryptographicHash::hash(password_.toUtf8() + salt, QCryptographicHash::Md5).toHex();
        if (user != username_.toUtf8() || salt.isEmpty() || token != expected) {
            return std::nullopt;
        }
        return target.left(mark + 1) + kept.join('&');
    }

    QString username_;
    QString password_;
    quint16 upstreamPort_;
    QTcpServer server_;
    QList<QByteArray> targets_;
    int refused_ = 0;
};

} // namespace larkspin::test
