#include "sources/subsonic/SubsonicStreamRelay.h"

#include "app/SecureRandom.h"
#include "sources/subsonic/SubsonicClientError.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicStreamPolicy.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <array>

namespace larkspin {

namespace {

constexpr qsizetype maxRequestHeadBytes = 16 * 1024;
// Bytes held for a slow player before the server is asked to wait.
constexpr qint64 socketHighWater = 1024 * 1024;
constexpr qint64 upstreamBuffer = 1024 * 1024;

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 502:
        return "Bad Gateway";
    default:
        return "Status";
    }
}

QByteArray simpleAnswer(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonFor(status) +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

struct SubsonicStreamRelay::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray head;
    QUrl relayURL;
    QUrl origin;
    QByteArray range;
    bool headOnly = false;
    QPointer<QNetworkReply> upstream;
    bool answered = false; // the status line has gone to the player
    bool failed = false;
};

SubsonicStreamRelay::SubsonicStreamRelay(SubsonicSession& session, QObject* parent)
    : QObject(parent), session_(session), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &SubsonicStreamRelay::onNewConnection);
}

SubsonicStreamRelay::~SubsonicStreamRelay()
{
    const auto sockets = connections_.keys();
    for (QTcpSocket* socket : sockets) {
        close(socket);
    }
}

bool SubsonicStreamRelay::listen()
{
    return server_->isListening() || server_->listen(QHostAddress::LocalHost, 0);
}

quint16 SubsonicStreamRelay::port() const
{
    return server_->serverPort();
}

QUrl SubsonicStreamRelay::relayURL(const QUrl& origin)
{
    if (!origin.isValid() || !listen()) {
        return {};
    }
    std::array<std::byte, 16> bytes{};
    if (!SecureRandom::fill(bytes)) {
        return {};
    }
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex());
    origins_.insert(token, origin);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    url.setPath(u'/' + token);
    return url;
}

void SubsonicStreamRelay::forget(const QUrl& relayURL)
{
    origins_.remove(relayURL.path().mid(1));
}

void SubsonicStreamRelay::onNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new Connection;
        connection->socket = socket;
        connections_.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (Connection* c = connections_.value(socket)) {
                pump(*c);
            }
        });
        // The player going away (a seek or a stop) ends the upstream quietly.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { close(socket); });
    }
}

void SubsonicStreamRelay::onReadyRead(QTcpSocket* socket)
{
    Connection* connection = connections_.value(socket);
    if (!connection || connection->upstream || connection->answered) {
        if (socket) {
            socket->readAll(); // one request per connection
        }
        return;
    }
    connection->head += socket->readAll();
    const qsizetype end = connection->head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (connection->head.size() > maxRequestHeadBytes) {
            socket->write(simpleAnswer(400));
            connection->answered = true;
            socket->disconnectFromHost();
        }
        return;
    }
    const QList<QByteArray> lines = connection->head.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QByteArray method = requestLine.value(0);
    const QString path = QString::fromLatin1(requestLine.value(1));
    const QUrl origin = origins_.value(path.mid(1));
    auto refuse = [&](int status) {
        socket->write(simpleAnswer(status));
        connection->answered = true;
        socket->disconnectFromHost();
    };
    if (requestLine.size() != 3 || !path.startsWith(u'/') || !origin.isValid()) {
        refuse(404);
        return;
    }
    if (method != "GET" && method != "HEAD") {
        refuse(405);
        return;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "range") {
            const auto range = SubsonicStreamPolicy::parseRange(line.mid(colon + 1));
            if (!range) {
                refuse(416);
                return;
            }
            connection->range = *SubsonicStreamPolicy::rangeHeader(range->offset, range->length);
        }
    }
    connection->headOnly = method == "HEAD";
    connection->origin = origin;
    QUrl self;
    self.setScheme(QStringLiteral("http"));
    self.setHost(QStringLiteral("127.0.0.1"));
    self.setPort(port());
    self.setPath(path);
    connection->relayURL = self;
    startUpstream(*connection);
}

void SubsonicStreamRelay::startUpstream(Connection& connection)
{
    QNetworkRequest request = session_.makeRequest(connection.origin);
    if (!connection.range.isEmpty()) {
        request.setRawHeader("Range", connection.range);
    }
    QNetworkReply* reply = connection.headOnly ? session_.manager().head(request) : session_.manager().get(request);
    reply->setReadBufferSize(upstreamBuffer);
    connection.upstream = reply;
    QTcpSocket* socket = connection.socket;

    auto fail = [this, socket](const QString& message) {
        Connection* c = connections_.value(socket);
        if (!c || c->failed) {
            return;
        }
        c->failed = true;
        if (!c->answered && c->socket) {
            c->socket->write(simpleAnswer(502));
            c->answered = true;
        }
        emit streamFailed(c->relayURL, message);
        if (c->socket) {
            c->socket->disconnectFromHost();
        }
    };

    connect(reply, &QNetworkReply::metaDataChanged, this, [this, socket, reply] {
        Connection* c = connections_.value(socket);
        if (!c || c->answered || c->failed) {
            return;
        }
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusValue.isValid() ? statusValue.toInt() : -1;
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            return; // the session follows same-origin redirects itself
        }
        if (status < 200 || status > 299) {
            c->failed = true;
            c->socket->write(simpleAnswer(status == 404 || status == 416 ? status : 502));
            c->answered = true;
            reply->abort();
            emit streamFailed(c->relayURL, SubsonicClientError::status(status).description());
            if (c->socket) {
                c->socket->disconnectFromHost();
            }
            return;
        }
        const qint64 expected = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                                    ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                    : -1;
        const QByteArray contentRange = reply->rawHeader("Content-Range");
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonFor(status) + "\r\n";
        head += "Content-Type: " +
                SubsonicStreamPolicy::contentType(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()) +
                "\r\n";
        if (expected >= 0) {
            head += "Content-Length: " + QByteArray::number(expected) + "\r\n";
        }
        if (status == 206) {
            const qsizetype slash = contentRange.lastIndexOf('/');
            const QByteArray span = slash > 0 ? contentRange.left(slash).trimmed() : QByteArray();
            const qint64 total = SubsonicStreamPolicy::totalLength(contentRange, -1);
            if (!span.isEmpty()) {
                head += "Content-Range: " + span + '/' + (total >= 0 ? QByteArray::number(total) : "*") + "\r\n";
            }
        }
        if (SubsonicStreamPolicy::supportsByteRanges(status, reply->rawHeader("Accept-Ranges"))) {
            head += "Accept-Ranges: bytes\r\n";
        }
        head += "Connection: close\r\n\r\n";
        c->socket->write(head);
        c->answered = true;
        pump(*c);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, socket] {
        if (Connection* c = connections_.value(socket)) {
            pump(*c);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, socket, reply, fail] {
        Connection* c = connections_.value(socket);
        if (!c || c->upstream != reply) {
            return;
        }
        const QNetworkReply::NetworkError error = reply->error();
        if (error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError && !c->failed) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!(status.isValid() && (status.toInt() < 200 || status.toInt() > 299))) {
                fail(error == QNetworkReply::SslHandshakeFailedError
                         ? SubsonicClientError::make(SubsonicClientError::Kind::certificateNotTrusted).description()
                         : SubsonicClientError::network(static_cast<int>(error), reply->errorString()).description());
                return;
            }
        }
        pump(*c);
        // Closing the player's socket can end the connection at once (its
        // disconnected() runs synchronously), so look it up again.
        c = connections_.value(socket);
        if (c && c->socket && c->socket->bytesToWrite() == 0 && !reply->bytesAvailable()) {
            c->socket->disconnectFromHost();
        }
    });
}

void SubsonicStreamRelay::pump(Connection& connection)
{
    QNetworkReply* reply = connection.upstream;
    QTcpSocket* socket = connection.socket;
    if (!reply || !socket || !connection.answered || connection.failed) {
        return;
    }
    while (reply->bytesAvailable() > 0 && socket->bytesToWrite() < socketHighWater) {
        const QByteArray chunk = reply->read(socketHighWater - socket->bytesToWrite());
        if (chunk.isEmpty()) {
            break;
        }
        socket->write(chunk);
    }
    if (reply->isFinished() && reply->bytesAvailable() == 0 && socket->bytesToWrite() == 0) {
        socket->disconnectFromHost();
    }
}

void SubsonicStreamRelay::close(QTcpSocket* socket)
{
    Connection* connection = connections_.take(socket);
    if (!connection) {
        return;
    }
    if (connection->upstream) {
        QNetworkReply* reply = connection->upstream;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (socket) {
        socket->disconnect(this);
        socket->deleteLater();
    }
    delete connection;
}

} // namespace larkspin
