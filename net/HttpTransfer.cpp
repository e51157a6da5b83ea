/*
 * Runs one network request to a single outcome and offers coroutine wrappers that wait for it.
 * Reply signals and timers lead through stop() or onFinished() to finish(), which stores the
 * result and posts done(); abortNow() takes a shorter way and emits done() itself. The reason for
 * an early end is kept in ending_ and is set before the reply is aborted, so that it decides the
 * result. The wrappers await done() and then move the result out, which can be done once.
 */
#include "net/HttpTransfer.h"

#include "core/async/NextTurn.h"
#include "net/ReplyRelease.h"

#include <QCoroSignal>
#include <QMetaEnum>
#include <QNetworkAccessManager>

namespace larkspin {

namespace {

bool isSuccess(int status) { return status >= 200 && status < 300; }

// Qt reports failures below the HTTP layer (connection, TLS, proxy, its own
// time-out) with codes under 200; the codes above stand for HTTP statuses,
// which are answers.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // ConnectionRefusedError (1) counts as a transport error; ContentNotFoundError (203), which Qt
    // sets for a 404, does not, so that reply goes on to become an answer.
    return error != QNetworkReply::NoError && int(error) < 200;
}

} // namespace

QString HttpFailure::networkErrorName() const
{
    // valueToKey() gives null for a number without an enumerator, hence the fixed name as a
    // fallback.
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(int(networkError));
    return key ? QString::fromLatin1(key) : QStringLiteral("NetworkError");
}

HttpTransfer::HttpTransfer(QNetworkAccessManager& network, QNetworkRequest request, Clock& clock,
                           HttpOptions options)
    : clock_(clock), options_(std::move(options))
{
    // Under this policy Qt holds each redirect until redirectAllowed() is emitted, which leaves
    // the decision to onRedirected().
    if (options_.allowRedirect) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    QNetworkReply* reply = options_.postBody               ? network.post(request, *options_.postBody)
                           : !options_.bodilessVerb.isEmpty() ? network.sendCustomRequest(request, options_.bodilessVerb)
                                                              : network.get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpTransfer::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpTransfer::onReadyRead);
    connect(reply, &QNetworkReply::redirected, this, &HttpTransfer::onRedirected);
    connect(reply, &QNetworkReply::finished, this, &HttpTransfer::onFinished);
    // The manager deletes its replies when it goes; the waiter still resumes.
    connect(reply, &QObject::destroyed, this, [this] {
        // With reply_ null, stop() calls onFinished() directly instead of waiting for a signal
        // that cannot come any more.
        reply_.clear();
        stop(Ending::cancelled);
    });
    totalTimer_ = clock_.after(options_.limits.totalTimeout, [this] { stop(Ending::timedOut); });
    armIdle();
}

HttpTransfer::~HttpTransfer()
{
    // Disconnected first, because abort() can emit finished() synchronously and would call back
    // into an object being destroyed.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void HttpTransfer::armIdle()
{
    // Called at the start and again on each readyRead, while the total timer is set once. With the
    // default limits, a reply that sends a chunk every 10 s never meets the 18 s idle limit but is
    // still ended at 25 s.
    idleTimer_ = clock_.after(options_.limits.idleTimeout, [this] { stop(Ending::timedOut); });
}

void HttpTransfer::cancelLater()
{
    onNextTurn(this, [this] { stop(Ending::cancelled); });
}

void HttpTransfer::abortNow()
{
    if (!isDone()) {
        // A reason recorded earlier, whose finished() has yet to arrive, is kept: a transfer that
        // timed out still reports timedOut.
        if (ending_ == Ending::none) {
            ending_ = Ending::cancelled;
        }
        if (reply_) {
            // Its finished() would only post done(); this call emits it.
            reply_->disconnect(this);
            reply_->abort();
        }
        idleTimer_.cancel();
        totalTimer_.cancel();
        result_ = ending_ == Ending::headOnly ? HttpResult(replyHead()) : tl::unexpected(failureFor(ending_));
    }
    // Also reached when the result is already there but its posted done() has not run; the flag
    // then keeps that later call silent.
    if (!doneEmitted_) {
        doneEmitted_ = true;
        emit done();
    }
}

HttpResult HttpTransfer::take()
{
    // Needs isDone(), as result_ is read unchecked. It stays engaged after the move, so isDone()
    // remains true although the content is gone.
    HttpResult result = std::move(*result_);
    return result;
}

HttpFailure HttpTransfer::failureFor(Ending why)
{
    switch (why) {
    case Ending::timedOut:
        return HttpFailure{HttpFailure::Kind::timedOut, QNetworkReply::NoError, {}};
    case Ending::tooLarge:
        return HttpFailure{HttpFailure::Kind::tooLarge, QNetworkReply::NoError, {}};
    case Ending::redirectRefused:
        return HttpFailure{HttpFailure::Kind::redirectRefused, QNetworkReply::NoError, {}};
    // headOnly is a success, and the callers turn it into a reply before they would come here.
    case Ending::none:
    case Ending::cancelled:
    case Ending::headOnly:
        break;
    }
    return HttpFailure{HttpFailure::Kind::cancelled, QNetworkReply::NoError, {}};
}

HttpReply HttpTransfer::replyHead() const
{
    HttpReply out;
    if (!reply_) {
        return out;
    }
    out.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply_->rawHeaderPairs()) {
        // If two names are equal once lower-cased, the later value replaces the earlier one.
        out.headers.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(value));
    }
    return out;
}

// Once the status is known: a refused status ends the transfer before any
// byte of the body is read, and an announced length above the cap at once.
bool HttpTransfer::checkHead()
{
    // True means that the body may be read. The flag lets the head be judged once, at the first
    // call that sees a status, though three handlers ask.
    if (headChecked_) {
        return true;
    }
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        return true; // not an HTTP answer (yet)
    }
    headChecked_ = true;
    // Judged before the length: with bodyOnlyOnSuccess, a 404 announcing 5,000,000 bytes ends with
    // its head and not as tooLarge.
    if (options_.headOnly || (options_.bodyOnlyOnSuccess && !isSuccess(status.toInt()))) {
        stop(Ending::headOnly);
        return false;
    }
    bool ok = false;
    const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    // A length equal to the cap passes: by default 1,500,000 goes on and 1,500,001 ends here.
    // Without a usable length, ok is false and only the count in readAvailable() applies. The
    // reserve below therefore never exceeds the cap.
    if (ok && length > options_.limits.maxBytes) {
        stop(Ending::tooLarge);
        return false;
    }
    if (ok && length > 0) {
        body_.reserve(qsizetype(length));
    }
    return true;
}

void HttpTransfer::onMetaData()
{
    if (reply_ && ending_ == Ending::none) {
        checkHead();
    }
}

void HttpTransfer::onRedirected(const QUrl& to)
{
    if (!reply_ || ending_ != Ending::none) {
        return;
    }
    if (options_.allowRedirect(reply_->url().resolved(to))) {
        emit reply_->redirectAllowed();
    } else {
        stop(Ending::redirectRefused);
    }
}

void HttpTransfer::onReadyRead()
{
    if (!reply_ || ending_ != Ending::none) {
        return;
    }
    armIdle();
    if (checkHead()) {
        readAvailable();
    }
}

// The extra byte tells a full body from one that is too large. With a cap of 10 and 8 bytes held,
// at most 3 more are read: a total of 10 is accepted, 11 ends the transfer.
void HttpTransfer::readAvailable()
{
    // Never hold more than one byte past the cap.
    body_.append(reply_->read(options_.limits.maxBytes + 1 - body_.size()));
    if (body_.size() > options_.limits.maxBytes) {
        body_.clear();
        stop(Ending::tooLarge);
    }
}

void HttpTransfer::stop(Ending why)
{
    if (ending_ != Ending::none || isDone()) {
        return;
    }
    // Set before abort(), whose finished() may arrive inside the call. onFinished() looks at this
    // value before the reply's error, which would otherwise turn the abort into a transport
    // failure.
    ending_ = why;
    if (why == Ending::headOnly && reply_ && reply_->isRunning()) {
        // The head is the result; the rest of the reply is let go without
        // failing it a second time (see releaseReply).
        finish(replyHead());
        // The head has been copied by now. Clearing reply_ keeps the destructor from aborting a
        // reply that releaseReply() has taken over.
        QNetworkReply* reply = reply_;
        reply->disconnect(this);
        reply_.clear();
        releaseReply(reply);
        return;
    }
    if (reply_ && reply_->isRunning()) {
        reply_->abort(); // finished() follows
    } else {
        // A reply that is gone or has already ended sends no further finished(), so the result is
        // made here.
        onFinished();
    }
}

void HttpTransfer::onFinished()
{
    if (isDone()) {
        return;
    }
    if (ending_ == Ending::headOnly) {
        finish(replyHead());
        return;
    }
    if (ending_ != Ending::none) {
        finish(tl::unexpected(failureFor(ending_)));
        return;
    }
    if (!reply_) {
        finish(tl::unexpected(failureFor(Ending::cancelled)));
        return;
    }
    const QNetworkReply::NetworkError error = reply_->error();
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(error)) {
        finish(tl::unexpected(HttpFailure{HttpFailure::Kind::transport, error, reply_->errorString()}));
        return;
    }
    if (!status.isValid()) {
        finish(tl::unexpected(HttpFailure{HttpFailure::Kind::notHttp, error, reply_->errorString()}));
        return;
    }
    if (!checkHead()) {
        onFinished(); // ended at the head after all
        return;
    }
    // Bytes may have arrived since the last readyRead; this completes the body and holds them to
    // the same cap.
    readAvailable();
    if (ending_ != Ending::none) {
        return; // stop() finished it
    }
    HttpReply out = replyHead();
    out.body = std::move(body_);
    finish(std::move(out));
}

void HttpTransfer::finish(HttpResult result)
{
    result_ = std::move(result);
    idleTimer_.cancel();
    totalTimer_.cancel();
    // Posted so that a waiter does not resume inside the reply's signal or stop(). Until then
    // isDone() is already true, and abortNow() may emit done() first, which the flag records.
    onNextTurn(this, [this] {
        if (!doneEmitted_) {
            doneEmitted_ = true;
            emit done();
        }
    });
}

namespace Http {

QNetworkRequest makeGetRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

QCoro::Task<HttpResult> finish(HttpTransfer& transfer, std::stop_token token)
{
    // The token may be stopped after the transfer is gone, hence the guarded pointer. With a token
    // already stopped the callback runs right here, and the cancellation is still only posted.
    QPointer<HttpTransfer> guard(&transfer);
    std::stop_callback onStop(token, [guard] {
        if (guard) {
            guard->cancelLater();
        }
    });
    // done() is not repeated, so awaiting it on a transfer that ended earlier could wait forever.
    if (!transfer.isDone()) {
        co_await qCoro(&transfer, &HttpTransfer::done);
    }
    if (token.stop_requested()) {
        co_return tl::unexpected(HttpFailure{HttpFailure::Kind::cancelled, QNetworkReply::NoError, {}});
    }
    co_return transfer.take();
}

QCoro::Task<HttpResult> get(QNetworkAccessManager& network, QNetworkRequest request, Clock& clock,
                            std::stop_token token, HttpOptions options)
{
    // Checked before the transfer is built, because its constructor already sends the request.
    if (token.stop_requested()) {
        co_return tl::unexpected(HttpFailure{HttpFailure::Kind::cancelled, QNetworkReply::NoError, {}});
    }
    // Lives in the coroutine's frame: destroying the suspended coroutine destroys the transfer,
    // which aborts the reply.
    HttpTransfer transfer(network, std::move(request), clock, std::move(options));
    co_return co_await finish(transfer, token);
}

QCoro::Task<HttpResult> send(QNetworkAccessManager& network, QNetworkRequest request, QByteArray verb, Clock& clock,
                             std::stop_token token, HttpOptions options)
{
    // A post body takes precedence in the constructor, so one left in the options would turn this
    // into a POST. An empty verb falls back to GET.
    options.postBody.reset();
    options.bodilessVerb = std::move(verb);
    co_return co_await get(network, std::move(request), clock, token, std::move(options));
}

QCoro::Task<HttpResult> post(QNetworkAccessManager& network, QNetworkRequest request, QByteArray contentType,
                             QByteArray body, Clock& clock, std::stop_token token, HttpOptions options)
{
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // An empty body still sets the optional, so the request stays a POST.
    options.postBody = std::move(body);
    co_return co_await get(network, std::move(request), clock, token, std::move(options));
}

} // namespace Http

} // namespace larkspin
