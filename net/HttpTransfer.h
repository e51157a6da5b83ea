#pragma once

#include "core/async/Result.h"
#include "core/async/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace larkspin {

struct HttpLimits {
    qint64 maxBytes = 1'500'000;
    Clock::Duration idleTimeout{18'000};  // no byte for this long ends the request
    Clock::Duration totalTimeout{25'000}; // the whole request, redirects included
};

// One HTTP answer: any status is an answer; the callers decide what it means.
struct HttpReply {
    int status = 0;
    QHash<QString, QString> headers; // names lower-cased
    QByteArray body;

    std::optional<QString> header(const QString& lowerCaseName) const
    {
        const auto it = headers.constFind(lowerCaseName);
        return it == headers.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

struct HttpFailure {
    enum class Kind {
        cancelled,       // the caller stopped waiting
        timedOut,        // the idle or total limit passed
        tooLarge,        // the announced or the received body passed the cap
        redirectRefused, // a redirect hop failed the caller's address rule
        notHttp,         // the answer finished without an HTTP status
        transport,       // any other network failure, with the network layer's code
    };

    Kind kind = Kind::transport;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError; // transport
    QString message; // transport: the network layer's text, which may hold the address

    // The enumerator's name ("ConnectionRefusedError"), for codes in logs.
    QString networkErrorName() const;
};

using HttpResult = tl::expected<HttpReply, HttpFailure>;

struct HttpOptions {
    HttpLimits limits;
    // When set, every redirect hop must pass it; otherwise the request's own
    // redirect policy applies.
    std::function<bool(const QUrl&)> allowRedirect;
    // A status outside 2xx ends the transfer at its head: the reply carries
    // the status and headers and no body, and the cap does not apply.
    bool bodyOnlyOnSuccess = false;
    // Every answer ends the transfer at its head, whatever its status: for a
    // caller that wants only the status, no byte of a body is read.
    bool headOnly = false;
    // When set, the request is a POST of these bytes (the caller sets the
    // content type on the request); otherwise it is a GET.
    std::optional<QByteArray> postBody;
    // When set (and postBody is not), the request is sent with this verb and
    // no body: "PUT", "DELETE".
    QByteArray bodilessVerb;
};

// One GET (or POST, PUT, DELETE) and its reply's body, read as it arrives: the body cap applies to
// the announced length and to every chunk, the idle and total limits run on
// the injected clock, and the first reason to stop wins. Emits done() exactly
// once: from the event loop, or from within abortNow().
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    HttpTransfer(QNetworkAccessManager& network, QNetworkRequest request, Clock& clock, HttpOptions options);
    ~HttpTransfer() override;

    bool isDone() const { return result_.has_value(); }
    // Ends the transfer as cancelled. Posted to the event loop, so it may be
    // called from a stop callback running inside the canceller's call stack;
    // a transfer that is done by then keeps its result.
    void cancelLater();
    // Ends the transfer as cancelled at once, for an owner that is going:
    // the reply is aborted, the limits are dropped and done() is emitted
    // before returning (a QCoro waiter resumes on the event loop's next
    // turn, and must not touch the owner then).
    void abortNow();
    HttpResult take();

signals:
    void done();

private:
    enum class Ending { none, cancelled, timedOut, tooLarge, redirectRefused, headOnly };

    void onMetaData();
    void onReadyRead();
    void onRedirected(const QUrl& to);
    void onFinished();
    bool checkHead();
    void readAvailable();
    void armIdle();
    void stop(Ending why);
    void finish(HttpResult result);
    HttpReply replyHead() const;
    static HttpFailure failureFor(Ending why);

    QPointer<QNetworkReply> reply_;
    Clock& clock_;
    HttpOptions options_;
    QByteArray body_;
    bool headChecked_ = false;
    Ending ending_ = Ending::none;
    std::optional<HttpResult> result_;
    bool doneEmitted_ = false;
    Clock::TimerHandle idleTimer_;
    Clock::TimerHandle totalTimer_;
};

namespace Http {

// A GET that ignores local caches and cookies.
QNetworkRequest makeGetRequest(const QUrl& url);

// Waits for the transfer's end; stopping the token cancels it (posted). A
// stop requested before the waiter resumes ends it as cancelled, however
// far the transfer got.
QCoro::Task<HttpResult> finish(HttpTransfer& transfer, std::stop_token token);

QCoro::Task<HttpResult> get(QNetworkAccessManager& network, QNetworkRequest request, Clock& clock,
                            std::stop_token token, HttpOptions options = {});

// A request with another verb and no body ("PUT", "DELETE"), under the same
// rules.
QCoro::Task<HttpResult> send(QNetworkAccessManager& network, QNetworkRequest request, QByteArray verb, Clock& clock,
                             std::stop_token token, HttpOptions options = {});

// A POST of `body` with the given content type, under the same rules.
QCoro::Task<HttpResult> post(QNetworkAccessManager& network, QNetworkRequest request, QByteArray contentType,
                             QByteArray body, Clock& clock, std::stop_token token, HttpOptions options = {});

} // namespace Http

} // namespace larkspin
