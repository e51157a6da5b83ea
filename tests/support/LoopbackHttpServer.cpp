/*
 * Turns bytes arriving on a loopback socket into requests and answers them from a table keyed by
 * path. Each connection gathers its input in its own buffer until a whole request is there; the
 * request is then stored, matched to a handler, the fallback or a plain 404, and the reply is
 * written. Held replies and bodies sent in parts wait in lists until the test calls releaseHeld or
 * sendPart. Accepting, reading and delayed replies run from signals and timers, so the thread's
 * event loop must turn while a client waits.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

namespace larkspin::test {

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    // Port 0 lets the system pick a free port, which port() then reports.
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        qFatal("loopback server cannot listen: %s", qPrintable(server_.errorString()));
    }
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const
{
    // Plain joining of text, so the argument must bring its own leading slash, as in "/a?b=1".
    return QUrl(baseUrl().toString() + pathAndQuery);
}

void LoopbackHttpServer::on(const QString& path, Reply reply)
{
    handlers_[path] = [reply](const Request&) { return reply; };
}

void LoopbackHttpServer::on(const QString& path, Handler handler) { handlers_[path] = std::move(handler); }

void LoopbackHttpServer::setFallback(Handler handler) { fallback_ = std::move(handler); }

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requestsTo(const QString& path) const
{
    QList<Request> out;
    for (const auto& r : requests_) {
        if (r.path == path) {
            out.append(r);
        }
    }
    return out;
}

void LoopbackHttpServer::releaseHeld()
{
    // The list is emptied before writing, and hold is cleared below, because writeReply would
    // otherwise put the reply straight back into it.
    auto held = std::move(held_);
    held_.clear();
    for (auto& [socket, reply] : held) {
        if (socket) {
            reply.hold = false;
            writeReply(socket, reply);
        }
    }
}

void LoopbackHttpServer::sendPart(qsizetype bytes)
{
    // A 10-byte body sent with sendPart(4) goes out as 4, 4 and 2 bytes; after that its entry
    // stays, empty, and adds nothing.
    for (auto& [socket, rest] : unsent_) {
        if (socket) {
            socket->write(rest.left(bytes));
            rest.remove(0, std::min(bytes, rest.size()));
        }
    }
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Buffers are keyed by address, so a later socket at the same address must not inherit
            // old bytes.
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    // One read may bring part of a request or several; leftovers stay in the buffer for the next
    // round.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0) {
                request.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
            }
        }
        // A missing or unreadable length counts as 0, so the request ends at its blank line.
        const int length = request.headers.value("content-length", "0").toInt();
        // With headerEnd 50 and a length of 10, the request is whole at 64 bytes.
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        request.url = QUrl(baseUrl().toString() + QString::fromUtf8(request.target));
        request.path = request.url.path();
        // Stored before the handler runs, so a handler that asks requestsTo already finds the
        // current request.
        requests_.append(request);
        respond(socket, request);
    }
}

void LoopbackHttpServer::respond(QTcpSocket* socket, const Request& request)
{
    Reply reply;
    if (auto it = handlers_.find(request.path); it != handlers_.end()) {
        reply = (*it)(request);
    } else if (fallback_) {
        reply = fallback_(request);
    } else {
        reply.status = 404;
        reply.reason = "Not Found";
    }
    if (reply.delayMs > 0) {
        // The client may hang up during the delay, and the guard is then null.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard) {
                Reply now = reply;
                now.delayMs = 0;
                writeReply(guard, now);
            }
        });
        return;
    }
    writeReply(socket, reply);
}

void LoopbackHttpServer::writeReply(QTcpSocket* socket, const Reply& reply)
{
    if (reply.drop) {
        socket->abort();
        return;
    }
    if (reply.hold) {
        held_.append({QPointer<QTcpSocket>(socket), reply});
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    bool hasType = false;
    for (const auto& [name, value] : reply.headers) {
        hasType = hasType || name.toLower() == "content-type";
        out += name + ": " + value + "\r\n";
    }
    if (!hasType) {
        out += "Content-Type: application/json\r\n";
    }
    // A chunked reply ignores body and bodyInParts. For 100000 bytes it writes chunks of 65536 and
    // 34464, sized in hex as 10000 and 86a0, then the empty chunk that ends the stream.
    if (reply.chunkedBytes >= 0) {
        out += "Transfer-Encoding: chunked\r\n\r\n";
        socket->write(out);
        const QByteArray chunk(64 * 1024, 'x');
        qint64 left = reply.chunkedBytes;
        while (left > 0) {
            const qint64 n = std::min<qint64>(left, chunk.size());
            socket->write(QByteArray::number(n, 16) + "\r\n" + chunk.left(n) + "\r\n");
            left -= n;
        }
        socket->write("0\r\n\r\n");
        return;
    }
    // The length covers the whole body even when it goes out in parts, so the client keeps waiting
    // for the rest.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    if (reply.bodyInParts) {
        unsent_.append({QPointer<QTcpSocket>(socket), reply.body});
    } else {
        out += reply.body;
    }
    socket->write(out);
}

} // namespace larkspin::test
