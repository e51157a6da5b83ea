#include "signin/LoopbackHTTPServer.h"

#include "core/async/NextTurn.h"
#include "logging/LogService.h"
#include "net/HttpRequestHead.h"
#include "net/HttpResponseHead.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <coroutine>
#include <utility>

namespace larkspin {

namespace {

const QString logCategory = QStringLiteral("oauth");

void log(const QString& message)
{
    LogService::shared().log(message, logCategory);
}

const QByteArray notFoundBody = QByteArrayLiteral("<html><body><h3>Not Found</h3></body></html>");

// The same time for every mismatch, so the expected state cannot be guessed
// one character at a time from how fast the answer comes.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

struct CallbackQuery {
    std::optional<QString> code;
    std::optional<QString> state;
    std::optional<QString> error;
    std::optional<QString> errorDescription;
};

// The first item of each name wins; an item without "=" has no value and
// counts as absent. "+" is not a space here, as in the address itself.
CallbackQuery parseQuery(const QByteArray& query)
{
    CallbackQuery result;
    for (const QByteArray& item : query.split('&')) {
        const qsizetype equals = item.indexOf('=');
        if (equals < 0) {
            continue;
        }
        const QString name = QUrl::fromPercentEncoding(item.left(equals));
        std::optional<QString>* slot = nullptr;
        if (name == QLatin1String("code")) {
            slot = &result.code;
        } else if (name == QLatin1String("state")) {
            slot = &result.state;
        } else if (name == QLatin1String("error")) {
            slot = &result.error;
        } else if (name == QLatin1String("error_description")) {
            slot = &result.errorDescription;
        }
        if (slot && !slot->has_value()) {
            *slot = QUrl::fromPercentEncoding(item.mid(equals + 1));
        }
    }
    return result;
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

struct LoopbackHTTPServer::Waiter {
    std::coroutine_handle<> handle;
    std::optional<Result<CallbackResult>> outcome;
};

// Holds the waiter itself, so a wait can end safely after the server is gone.
class LoopbackHTTPServer::Awaiter {
public:
    explicit Awaiter(std::shared_ptr<Waiter> waiter) : waiter_(std::move(waiter)) {}
    bool await_ready() const noexcept { return waiter_->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter_->handle = handle; }
    Result<CallbackResult> await_resume() { return std::move(*waiter_->outcome); }

private:
    std::shared_ptr<Waiter> waiter_;
};

LoopbackHTTPServer::CallbackResult LoopbackHTTPServer::CallbackResult::makeCode(QString code, QString state)
{
    CallbackResult result;
    result.kind = Kind::code;
    result.code = std::move(code);
    result.state = std::move(state);
    return result;
}

LoopbackHTTPServer::CallbackResult LoopbackHTTPServer::CallbackResult::makeError(
    QString error, std::optional<QString> description, QString state)
{
    CallbackResult result;
    result.kind = Kind::error;
    result.error = std::move(error);
    result.errorDescription = std::move(description);
    result.state = std::move(state);
    return result;
}

Error LoopbackHTTPServer::makeError(ServerError error)
{
    switch (error) {
    case ServerError::startFailed:
        return {QStringLiteral("start_failed"), QStringLiteral("Couldn't start listening for the sign-in reply.")};
    case ServerError::noResult:
        return {QStringLiteral("no_result"), QStringLiteral("The sign-in reply carried no result.")};
    case ServerError::timedOut:
        return {QStringLiteral("timed_out"), QStringLiteral("Sign-in took too long. Please try again.")};
    case ServerError::cancelled:
        return {QStringLiteral("cancelled"), QStringLiteral("Sign-in was cancelled.")};
    }
    return {QStringLiteral("no_result"), QStringLiteral("The sign-in reply carried no result.")};
}

LoopbackHTTPServer::LoopbackHTTPServer(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

LoopbackHTTPServer::~LoopbackHTTPServer()
{
    if (waiter_) {
        deliver(tl::unexpected(makeError(ServerError::noResult)));
    }
    // Sockets go first, while the members their handlers use still exist.
    const auto sockets = findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
    delete listener_;
}

Result<quint16> LoopbackHTTPServer::start(const QString& expectedState)
{
    if (started_ || expectedState.isEmpty()) {
        return tl::unexpected(makeError(ServerError::startFailed));
    }
    started_ = true;
    expectedState_ = expectedState;
    listener_ = new QTcpServer(this);
    // Port 0: the system picks a free port and we keep it, so nothing can
    // take it between choosing and binding.
    if (!listener_->listen(QHostAddress(QHostAddress::LocalHost), 0) || listener_->serverPort() == 0) {
        log(QStringLiteral("oauth loopback start failed reason=%1").arg(listener_->errorString()));
        listener_->close();
        return tl::unexpected(makeError(ServerError::startFailed));
    }
    port_ = listener_->serverPort();
    connect(listener_, &QTcpServer::newConnection, this, &LoopbackHTTPServer::onNewConnection);
    log(QStringLiteral("oauth loopback listening port=%1").arg(port_));
    return port_;
}

bool LoopbackHTTPServer::isListening() const
{
    return listener_ && listener_->isListening();
}

QCoro::Task<Result<LoopbackHTTPServer::CallbackResult>> LoopbackHTTPServer::waitForCallback(
    Clock::Duration timeout, std::stop_token token)
{
    if (auto ready = takeReadyOutcome()) {
        co_return std::move(*ready);
    }
    auto waiter = std::make_shared<Waiter>();
    waiter_ = waiter;
    const QPointer<LoopbackHTTPServer> self(this);
    const Clock::TimerHandle deadline = clock_.after(timeout, [self] {
        if (self) {
            self->endWith(makeError(ServerError::timedOut));
        }
    });
    const std::stop_callback onStop(token, [self] {
        if (self) {
            self->endWith(makeError(ServerError::cancelled));
        }
    });
    // Nothing of the server is touched after this: it may be gone by then.
    co_return co_await Awaiter(waiter);
}

std::optional<Result<LoopbackHTTPServer::CallbackResult>> LoopbackHTTPServer::takeReadyOutcome()
{
    if (abortError_) {
        return Result<CallbackResult>(tl::unexpected(*abortError_));
    }
    if (pending_) {
        return std::exchange(pending_, std::nullopt);
    }
    // Not started, already answered, or somebody else is waiting: nothing
    // can arrive for this wait.
    if (!isListening() || waiter_) {
        return Result<CallbackResult>(tl::unexpected(makeError(ServerError::noResult)));
    }
    return std::nullopt;
}

void LoopbackHTTPServer::endWith(Error error)
{
    log(QStringLiteral("oauth loopback ended reason=%1").arg(error.code));
    abortError_ = error;
    pending_.reset();
    stopListening();
    if (waiter_) {
        deliver(tl::unexpected(std::move(error)));
    }
}

void LoopbackHTTPServer::stopListening()
{
    if (listener_ && listener_->isListening()) {
        listener_->close();
    }
}

void LoopbackHTTPServer::deliver(Result<CallbackResult> outcome)
{
    const std::shared_ptr<Waiter> waiter = std::exchange(waiter_, nullptr);
    waiter->outcome = std::move(outcome);
    if (!waiter->handle) {
        return; // not suspended yet: the awaiter sees the outcome at once
    }
    // Resume from the event loop, not from inside a socket or timer handler:
    // the waiting caller may well destroy this server as soon as it resumes.
    onNextTurn(QCoreApplication::instance(), [waiter] {
        if (const auto handle = std::exchange(waiter->handle, nullptr)) {
            handle.resume();
        }
    });
}

void LoopbackHTTPServer::finish(Result<CallbackResult> outcome)
{
    stopListening();
    if (abortError_) {
        pending_.reset(); // endWith has already ended the wait
        return;
    }
    if (waiter_) {
        deliver(std::move(outcome));
    } else {
        // Kept even without a result: the listener is closed, so a later wait
        // must end now rather than run into its time-out.
        pending_ = std::move(outcome);
    }
}

void LoopbackHTTPServer::onNewConnection()
{
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        socket->setParent(this);
        buffers_.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHTTPServer::onReadyRead(QTcpSocket* socket)
{
    const auto it = buffers_.find(socket);
    if (it == buffers_.end()) {
        return; // already answered or dropped; whatever else it sends is never read
    }
    QByteArray& buffer = it.value();
    buffer += socket->read(maxRequestBytes - buffer.size());
    // Headers past the limit are never read, but a complete request line
    // before them still counts.
    const HttpRequestHead::Verdict verdict =
        HttpRequestHead::parse(buffer, HttpRequestHead::Limits{maxRequestBytes, true});
    if (const auto* problem = std::get_if<HttpRequestHead::Problem>(&verdict)) {
        if (*problem == HttpRequestHead::Problem::incomplete) {
            return; // the rest of the headers is still on its way
        }
        buffers_.erase(it);
        if (*problem == HttpRequestHead::Problem::tooLarge) {
            log(QStringLiteral("oauth callback dropped reason=request_too_large"));
            drop(socket);
        } else {
            respond(socket, 404, notFoundBody);
        }
        return;
    }
    buffers_.erase(it);
    handleRequest(socket, std::get<HttpRequestHead::Head>(verdict));
}

void LoopbackHTTPServer::handleRequest(QTcpSocket* socket, const HttpRequestHead::Head& head)
{
    bool text = isValidUtf8(head.target);
    for (const auto& [name, value] : head.headers) {
        text = text && isValidUtf8(value);
    }
    if (!text) {
        drop(socket);
        return;
    }
    // Only origin-form targets ("/path?query"): anything else cannot be the
    // browser coming back to us.
    if (head.method != "GET" || !head.target.startsWith('/')) {
        respond(socket, 404, notFoundBody);
        return;
    }
    const qsizetype hash = head.target.indexOf('#');
    const QByteArray target = hash < 0 ? head.target : head.target.left(hash);
    const qsizetype questionMark = target.indexOf('?');
    const QByteArray rawPath = questionMark < 0 ? target : target.left(questionMark);
    if (QUrl::fromPercentEncoding(rawPath) != QLatin1String(callbackPath)) {
        respond(socket, 404, notFoundBody);
        return;
    }
    const CallbackQuery query = parseQuery(questionMark < 0 ? QByteArray() : target.mid(questionMark + 1));
    // Anyone on this machine can reach the port; only the browser coming back
    // from our own consent page knows the state, so nothing else is taken.
    if (!query.state || !constantTimeEqual(query.state->toUtf8(), expectedState_.toUtf8())) {
        log(QStringLiteral("oauth callback ignored reason=state_mismatch"));
        respond(socket, 404, notFoundBody);
        return;
    }
    if (query.code && !query.code->isEmpty()) {
        respond(socket, 200, callbackPage(true));
        log(QStringLiteral("oauth callback received outcome=code"));
        finish(CallbackResult::makeCode(*query.code, *query.state));
    } else if (query.error && !query.error->isEmpty()) {
        respond(socket, 200, callbackPage(false));
        log(QStringLiteral("oauth callback received outcome=error error=%1").arg(*query.error));
        finish(CallbackResult::makeError(*query.error, query.errorDescription, *query.state));
    } else {
        respond(socket, 200, callbackPage(false));
        log(QStringLiteral("oauth callback received outcome=none"));
        finish(tl::unexpected(makeError(ServerError::noResult)));
    }
}

void LoopbackHTTPServer::respond(QTcpSocket* socket, int status, const QByteArray& body)
{
    socket->write(HttpResponseHead(status).header("Content-Type", "text/html").contentLength(body.size()).bytes()
                  + body);
    // Closes once everything written has gone out.
    socket->disconnectFromHost();
}

void LoopbackHTTPServer::drop(QTcpSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace larkspin
