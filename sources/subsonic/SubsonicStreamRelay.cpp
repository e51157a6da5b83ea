/*
 * Serves songs to the player from a loopback HTTP server and fetches each from the Subsonic server
 * with a second request. relayURL() stores the signed address under a random token in origins_;
 * the Worker, on its own thread, looks the token up when a request arrives. The body then runs
 * from the upstream reply through pump() into the player's socket, and close() tears both sides
 * down together. The two threads share origins_ under a mutex, and the port and connection count
 * as atomics; failures go back through reportFailure().
 */
#include "sources/subsonic/SubsonicStreamRelay.h"

#include "core/SecureRandom.h"
#include "core/async/NextTurn.h"
#include "net/HttpRequestHead.h"
#include "net/ReplyRelease.h"
#include "net/HttpResponseHead.h"
#include "sources/subsonic/SubsonicClientError.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicStreamPolicy.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <array>

namespace larkspin {

namespace {

// Caps both what onReadyRead() collects for one request and what the parser accepts.
constexpr qsizetype maxRequestHeadBytes = 16 * 1024;
// Bytes held for a slow player before the server is asked to wait: what the
// relay keeps of one stream is bounded by these two, whatever the song's size.
constexpr qint64 socketHighWater = 1024 * 1024;
constexpr qint64 upstreamBuffer = 1024 * 1024;

QByteArray simpleAnswer(int status)
{
    return HttpResponseHead(status).contentLength(0).bytes();
}

// The status line and headers the player gets for a 2xx answer of the server.
QByteArray answerHead(int status, const QNetworkReply& reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    HttpResponseHead head(status);
    head.header("Content-Type",
                SubsonicStreamPolicy::contentType(reply.header(QNetworkRequest::ContentTypeHeader).toByteArray()));
    // When the server gives no length the header is left out here too, and the player learns the
    // end of the song from the connection closing.
    if (length.isValid() && length.toLongLong() >= 0) {
        head.contentLength(length.toLongLong());
    }
    if (status == 206) {
        // Rebuilds the field from its two halves: "bytes 0-99/1000" gives the span "bytes 0-99"
        // and the total 1000, and an unreadable total is sent as "*". Without a slash the span is
        // empty and the field is left out.
        const QByteArray contentRange = reply.rawHeader("Content-Range");
        const qsizetype slash = contentRange.lastIndexOf('/');
        const QByteArray span = slash > 0 ? contentRange.left(slash).trimmed() : QByteArray();
        const qint64 total = SubsonicStreamPolicy::totalLength(contentRange, -1);
        if (!span.isEmpty()) {
            head.header("Content-Range", span + '/' + (total >= 0 ? QByteArray::number(total) : "*"));
        }
    }
    // A 206 shows that ranges work, so the player is told so even when the server sent no
    // "Accept-Ranges".
    if (SubsonicStreamPolicy::supportsByteRanges(status, reply.rawHeader("Accept-Ranges"))) {
        head.header("Accept-Ranges", "bytes");
    }
    return head.bytes();
}

} // namespace

// Everything that touches a socket or an upstream reply; lives on the
// relay's thread and is made, used and destroyed there only.
class SubsonicStreamRelay::Worker : public QObject {
public:
    Worker(SubsonicStreamRelay& owner, SubsonicSession& session) : owner_(owner), session_(session) {}
    ~Worker() override;

    quint16 listen();

private:
    // State of one player socket and its single upstream request. It is allocated in
    // onNewConnection() and deleted only in close(), so a pointer to it must not be kept across a
    // call that can close the socket.
    struct Connection {
        QPointer<QTcpSocket> socket;
        // Request bytes so far; a head may arrive over several readyRead signals.
        QByteArray head;
        QUrl relayURL;
        QUrl origin;
        // The rebuilt "Range" value for the server; empty when the player sent none.
        QByteArray range;
        bool headOnly = false;
        QPointer<QNetworkReply> upstream;
        bool answered = false; // the status line has gone to the player
        // Set once the request is given up: pump() then sends no more body and fail() doesn't
        // report again.
        bool failed = false;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void startUpstream(Connection& connection);
    void onMetaData(QTcpSocket* socket, QNetworkReply* reply);
    void onFinished(QTcpSocket* socket, QNetworkReply* reply);
    void fail(QTcpSocket* socket, const QString& message);
    void pump(Connection& connection);
    void close(QTcpSocket* socket);

    SubsonicStreamRelay& owner_;
    SubsonicSession& session_;
    QTcpServer* server_ = nullptr;
    QNetworkAccessManager* manager_ = nullptr;
    // Owns its values. Handlers capture the socket pointer as a key, so one that runs after
    // close() finds no entry and stops.
    QHash<QTcpSocket*, Connection*> connections_;
};

SubsonicStreamRelay::Worker::~Worker()
{
    // A copy of the keys, since close() takes each entry out of the hash during the loop.
    const auto sockets = connections_.keys();
    for (QTcpSocket* socket : sockets) {
        close(socket);
    }
}

quint16 SubsonicStreamRelay::Worker::listen()
{
    // Made here and not in the constructor, which runs on the caller's thread before
    // moveToThread(). This call arrives on the relay's thread, where the server, its sockets and
    // the manager have to live. A new try after a failed listen reuses them.
    if (!server_) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, [this] { onNewConnection(); });
        // The relay's own manager, set up as the session's: a manager serves
        // only the thread it was made on.
        manager_ = new QNetworkAccessManager(this);
        // A redirect to another scheme, host or port is not followed, so the request's headers go
        // to no other origin.
        manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        SubsonicTrustCoordinator* trust = &session_.trust();
        // Decided at once on this thread: the handshake waits for the answer.
        connect(manager_, &QNetworkAccessManager::sslErrors, this,
                [trust](QNetworkReply* reply, const QList<QSslError>& errors) { trust->handleSslErrors(reply, errors); });
    }
    // Port 0 lets the system choose a free one. The 0 returned on failure is unambiguous, as a
    // listening socket never has that port.
    if (!server_->isListening() && !server_->listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return server_->serverPort();
}

void SubsonicStreamRelay::Worker::onNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            // The server is the parent of the sockets it hands out and would otherwise keep this
            // one until its own end.
            socket->deleteLater();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* connection = new Connection;
        connection->socket = socket;
        connections_.insert(socket, connection);
        owner_.activeConnections_.store(int(connections_.size()));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Bytes taken by the player make room in the socket's queue, which is what restarts a
        // pump() that stopped at the high-water mark.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (Connection* c = connections_.value(socket)) {
                pump(*c);
            }
        });
        // The player going away (a seek or a stop) ends the upstream quietly.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { close(socket); });
    }
}

void SubsonicStreamRelay::Worker::onReadyRead(QTcpSocket* socket)
{
    Connection* connection = connections_.value(socket);
    if (!connection || connection->upstream || connection->answered) {
        if (socket) {
            socket->readAll(); // one request per connection
        }
        return;
    }
    // Reads only up to the cap. An incomplete head stays in the buffer, and the next readyRead
    // carries on from there.
    connection->head += socket->read(maxRequestHeadBytes - connection->head.size());
    // Queues an answer without a body, then closes. disconnectFromHost() may run close() at once
    // and delete the connection, so callers return straight after this.
    auto refuse = [&](int status) {
        socket->write(simpleAnswer(status));
        connection->answered = true;
        socket->disconnectFromHost();
    };
    const HttpRequestHead::Verdict verdict =
        HttpRequestHead::parse(connection->head, HttpRequestHead::Limits{maxRequestHeadBytes, false});
    if (const auto* problem = std::get_if<HttpRequestHead::Problem>(&verdict)) {
        if (*problem != HttpRequestHead::Problem::incomplete) {
            refuse(400);
        }
        return;
    }
    const HttpRequestHead::Head& head = std::get<HttpRequestHead::Head>(verdict);
    const QByteArray method = head.method;
    const QString path = QString::fromLatin1(head.target);
    // All that follows the slash has to equal a known token. An unknown one yields an invalid URL
    // and so a 404, before the method is even looked at.
    const QUrl origin = owner_.originFor(path.mid(1));
    if (!path.startsWith(u'/') || !origin.isValid()) {
        refuse(404);
        return;
    }
    if (method != "GET" && method != "HEAD") {
        refuse(405);
        return;
    }
    for (const auto& [name, value] : head.headers) {
        if (name == "range") {
            const auto range = SubsonicStreamPolicy::parseRange(value);
            if (!range) {
                refuse(416);
                return;
            }
            // parseRange() returns only offsets of at least 0 and lengths of at least 1, so
            // rangeHeader() has a value here. "bytes = 5 - 9" is read as offset 5, length 5 and
            // goes out as "bytes=5-9".
            connection->range = *SubsonicStreamPolicy::rangeHeader(range->offset, range->length);
        }
    }
    connection->headOnly = method == "HEAD";
    connection->origin = origin;
    // The same address relayURL() handed out, so a listener of streamFailed can match the failure
    // to its song.
    QUrl self;
    self.setScheme(QStringLiteral("http"));
    self.setHost(QStringLiteral("127.0.0.1"));
    self.setPort(server_->serverPort());
    self.setPath(path);
    connection->relayURL = self;
    startUpstream(*connection);
}

void SubsonicStreamRelay::Worker::startUpstream(Connection& connection)
{
    QNetworkRequest request = session_.makeRequest(connection.origin);
    if (!connection.range.isEmpty()) {
        request.setRawHeader("Range", connection.range);
    }
    QNetworkReply* reply = connection.headOnly ? manager_->head(request) : manager_->get(request);
    // With a bounded buffer the reply stops reading from the network while pump() takes nothing,
    // so a slow player slows the server down instead of filling memory.
    reply->setReadBufferSize(upstreamBuffer);
    connection.upstream = reply;
    QTcpSocket* socket = connection.socket;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, socket, reply] { onMetaData(socket, reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, socket] {
        if (Connection* c = connections_.value(socket)) {
            pump(*c);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, socket, reply] { onFinished(socket, reply); });
}

void SubsonicStreamRelay::Worker::onMetaData(QTcpSocket* socket, QNetworkReply* reply)
{
    Connection* c = connections_.value(socket);
    if (!c || c->answered || c->failed) {
        return;
    }
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An answer without any HTTP status counts as -1 and takes the refusal path below.
    const int status = statusValue.isValid() ? statusValue.toInt() : -1;
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        return; // the manager follows same-origin redirects itself
    }
    if (status < 200 || status > 299) {
        c->failed = true;
        // 404 and 416 reach the player as they are; another refusal, say 401 or 500, becomes 502.
        // With failed set, pump() passes on nothing of the refused body.
        c->socket->write(simpleAnswer(status == 404 || status == 416 ? status : 502));
        c->answered = true;
        // Let go without failing the reply a second time (see releaseReply).
        c->upstream = nullptr;
        reply->disconnect(this);
        releaseReply(reply);
        owner_.reportFailure(c->relayURL, SubsonicClientError::status(status).description());
        if (c->socket) {
            c->socket->disconnectFromHost();
        }
        return;
    }
    c->socket->write(answerHead(status, *reply));
    // pump() sends nothing until this is set, which keeps the status line ahead of the body. Bytes
    // already buffered go out with the call below.
    c->answered = true;
    pump(*c);
}

void SubsonicStreamRelay::Worker::onFinished(QTcpSocket* socket, QNetworkReply* reply)
{
    Connection* c = connections_.value(socket);
    if (!c || c->upstream != reply) {
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError && !c->failed) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Takes failures that came with no HTTP status, such as a refused connection, and those
        // that break off a 2xx body midway.
        if (!(status.isValid() && (status.toInt() < 200 || status.toInt() > 299))) {
            fail(socket, error == QNetworkReply::SslHandshakeFailedError
                             ? SubsonicClientError::make(SubsonicClientError::Kind::certificateNotTrusted).description()
                             : SubsonicClientError::network(static_cast<int>(error), reply->errorString()).description());
            return;
        }
    }
    // The last bytes may still wait in the reply. If the player's queue is full, bytesWritten
    // keeps calling pump(), which closes the socket once both are empty.
    pump(*c);
    // Closing the player's socket can end the connection at once (its
    // disconnected() runs synchronously), so look it up again.
    c = connections_.value(socket);
    if (c && c->socket && c->socket->bytesToWrite() == 0 && !reply->bytesAvailable()) {
        c->socket->disconnectFromHost();
    }
}

// Gives up a request after a transport failure. Before the head has gone out the player gets a
// 502; afterwards no second status line can follow, so the body just ends early with the
// connection.
void SubsonicStreamRelay::Worker::fail(QTcpSocket* socket, const QString& message)
{
    Connection* c = connections_.value(socket);
    if (!c || c->failed) {
        return;
    }
    c->failed = true;
    if (!c->answered && c->socket) {
        c->socket->write(simpleAnswer(502));
        c->answered = true;
    }
    owner_.reportFailure(c->relayURL, message);
    if (c->socket) {
        c->socket->disconnectFromHost();
    }
}

// Moves body bytes from the server to the player as far as both allow. It runs whenever either
// side changes: new upstream bytes, bytes taken by the player, the head sent, the reply finished.
// Its last step may delete the connection through close(), so callers must not use their reference
// afterwards.
void SubsonicStreamRelay::Worker::pump(Connection& connection)
{
    QNetworkReply* reply = connection.upstream;
    QTcpSocket* socket = connection.socket;
    if (!reply || !socket || !connection.answered || connection.failed) {
        return;
    }
    while (reply->bytesAvailable() > 0 && socket->bytesToWrite() < socketHighWater) {
        // Asks for no more than the room left: with 700 KiB queued it reads at most 324 KiB, which
        // fills the queue to 1 MiB and ends the loop.
        const QByteArray chunk = reply->read(socketHighWater - socket->bytesToWrite());
        if (chunk.isEmpty()) {
            break;
        }
        socket->write(chunk); // a chunk this size is queued without another copy
    }
    if (reply->isFinished() && reply->bytesAvailable() == 0 && socket->bytesToWrite() == 0) {
        socket->disconnectFromHost();
    }
}

void SubsonicStreamRelay::Worker::close(QTcpSocket* socket)
{
    // A second call for the same socket finds no entry and returns, so the destructor and the
    // disconnected signal can both lead here.
    Connection* connection = connections_.take(socket);
    if (!connection) {
        return;
    }
    owner_.activeConnections_.store(int(connections_.size()));
    if (connection->upstream) {
        QNetworkReply* reply = connection->upstream;
        // abort() emits finished() synchronously; still connected, onFinished() would run in the
        // middle of this teardown.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (socket) {
        socket->disconnect(this);
        // Deferred because this often runs inside one of the socket's own signals.
        socket->deleteLater();
    }
    delete connection;
}

SubsonicStreamRelay::SubsonicStreamRelay(SubsonicSession& session, QObject* parent)
    : QObject(parent), session_(session)
{
}

SubsonicStreamRelay::~SubsonicStreamRelay()
{
    if (thread_) {
        // The worker goes with its thread's end (deferred deletes run there
        // before wait() returns), taking every socket and reply with it.
        thread_->quit();
        // The wait has to end before the members go: Worker::close() still writes
        // activeConnections_ while the thread winds down.
        thread_->wait();
        delete thread_;
    }
}

bool SubsonicStreamRelay::listen()
{
    // A nonzero port means the server is up. After a failure it stays 0, and the next call tries
    // again with the thread and worker already made.
    if (port_.load() != 0) {
        return true;
    }
    if (!thread_) {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("Larkspin.SubsonicStreamRelay"));
        worker_ = new Worker(*this, session_);
        worker_->moveToThread(thread_);
        connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_->start();
    }
    quint16 port = 0;
    // Blocks until the worker has answered, so the local variable outlives the lambda that writes
    // it. Called on the relay's own thread, this would deadlock.
    QMetaObject::invokeMethod(worker_, [this, &port] { port = worker_->listen(); }, Qt::BlockingQueuedConnection);
    port_.store(port);
    return port != 0;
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
    // Sixteen random bytes become 32 hex digits, which need no escaping in a path and so come back
    // unchanged in the player's request.
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex());
    {
        const std::lock_guard guard(lock_);
        origins_.insert(token, origin);
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    url.setPath(u'/' + token);
    return url;
}

// Turns away later requests only: a stream already running holds its own copy of the origin and
// plays on.
void SubsonicStreamRelay::forget(const QUrl& relayURL)
{
    const std::lock_guard guard(lock_);
    origins_.remove(relayURL.path().mid(1));
}

QUrl SubsonicStreamRelay::originFor(const QString& token) const
{
    const std::lock_guard guard(lock_);
    return origins_.value(token);
}

// The posted call takes copies of both arguments, since the connection they come from may be
// deleted before it runs.
void SubsonicStreamRelay::reportFailure(const QUrl& relayURL, const QString& message)
{
    // Posted to the main thread; a relay destroyed meanwhile drops it.
    onNextTurn(this, [this, relayURL, message] { emit streamFailed(relayURL, message); });
}

} // namespace larkspin
