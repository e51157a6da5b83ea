#pragma once

#include "core/async/Result.h"
#include "core/async/Clock.h"
#include "net/HttpRequestHead.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

class QTcpServer;
class QTcpSocket;

namespace larkspin {

// A one-shot listener for the browser's redirect at the end of a loopback
// authorisation-code sign-in. The caller starts it with the "state" it put in
// the consent address, registers "http://127.0.0.1:<port>/oauth2callback" as
// the redirect, opens the browser and waits. The server answers only on
// 127.0.0.1, takes exactly one callback carrying that state, answers the
// browser with a small page and stops listening.
//
// Lives on the thread that created it; every member is called there.
class LoopbackHTTPServer : public QObject {
    Q_OBJECT
public:
    // What the redirect brought back.
    struct CallbackResult {
        enum class Kind { code, error };

        CallbackResult() : kind(Kind::code) {}

        Kind kind;
        QString code;                            // kind == code: never empty
        QString error;                           // kind == error: never empty
        std::optional<QString> errorDescription; // kind == error
        QString state;                           // always the expected state

        static CallbackResult makeCode(QString code, QString state);
        static CallbackResult makeError(QString error, std::optional<QString> description, QString state);

        bool operator==(const CallbackResult&) const = default;
    };

    enum class ServerError {
        startFailed,  // no loopback port, or no usable state to check against
        noResult,     // the callback had neither a code nor an error, or the server went away
        timedOut,     // the wait's time-out passed
        cancelled,    // the waiting task was stopped
    };
    static Error makeError(ServerError error);

    static constexpr const char* callbackPath = "/oauth2callback";
    // Bytes of a request read at most; a request line that does not end
    // within them is dropped unanswered, and nothing after them is read.
    static constexpr qsizetype maxRequestBytes = 8192;

    explicit LoopbackHTTPServer(Clock& clock, QObject* parent = nullptr);
    ~LoopbackHTTPServer() override;

    // Listens on 127.0.0.1 at a port the system picks and answers that port.
    // Only a callback whose "state" equals `expectedState` (never empty) is
    // taken. Called once per server.
    Result<quint16> start(const QString& expectedState);

    // Waits for the callback (or answers one that came earlier). Ends with
    // "no_result", the error given to endWith(), "timed_out" when `timeout`
    // passes on the clock, or "cancelled" when `token` is stopped; each of
    // those also stops the listener. One waiter at a time.
    QCoro::Task<Result<CallbackResult>> waitForCallback(Clock::Duration timeout, std::stop_token token = {});

    // Ends a wait with `error` and stops listening. The error stays: a wait
    // that begins afterwards ends with it at once, and a callback still in
    // flight is answered but dropped.
    void endWith(Error error);

    bool isListening() const;
    quint16 port() const { return port_; }

    // The page the browser is shown after the callback.
    static QByteArray callbackPage(bool success);

private:
    struct Waiter;
    class Awaiter;

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void handleRequest(QTcpSocket* socket, const HttpRequestHead::Head& head);
    void finish(Result<CallbackResult> outcome);
    void deliver(Result<CallbackResult> outcome);
    void stopListening();
    std::optional<Result<CallbackResult>> takeReadyOutcome();

    static void respond(QTcpSocket* socket, int status, const QByteArray& body);
    static void drop(QTcpSocket* socket);

    Clock& clock_;
    QTcpServer* listener_ = nullptr;
    QString expectedState_;
    quint16 port_ = 0;
    bool started_ = false;
    QHash<QTcpSocket*, QByteArray> buffers_;
    std::shared_ptr<Waiter> waiter_;
    std::optional<Result<CallbackResult>> pending_;
    std::optional<Error> abortError_;
};

} // namespace larkspin
