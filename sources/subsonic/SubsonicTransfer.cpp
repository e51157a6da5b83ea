#include "sources/subsonic/SubsonicTransfer.h"

#include "core/async/Clock.h"
#include "sources/subsonic/SubsonicHostPolicy.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"

#include <QNetworkReply>

namespace larkspin {

struct SubsonicTransfer::Deadline {
    Clock::TimerHandle timer;
};

SubsonicTransfer::SubsonicTransfer(QNetworkReply* reply, Clock& clock, qint64 maxBytes, int limitMs,
                                   const SubsonicTrustCoordinator* trust)
    : reply_(reply), maxBytes_(maxBytes), trust_(trust), deadline_(std::make_unique<Deadline>())
{
    body_.reserve(16'384);
    connect(reply, &QNetworkReply::metaDataChanged, this, &SubsonicTransfer::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &SubsonicTransfer::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &SubsonicTransfer::onFinished);
    deadline_->timer = clock.after(std::chrono::milliseconds(limitMs),
                                   [this] { stop(SubsonicClientError::make(SubsonicClientError::Kind::timedOut)); });
}

void SubsonicTransfer::cancelLater()
{
    QMetaObject::invokeMethod(this, [self = QPointer(this)] {
        if (self) {
            self->stop(SubsonicClientError::make(SubsonicClientError::Kind::cancelled));
        }
    }, Qt::QueuedConnection);
}

void SubsonicTransfer::abortNow()
{
    if (!isDone()) {
        if (!stopReason_) {
            stopReason_ = SubsonicClientError::make(SubsonicClientError::Kind::cancelled);
        }
        if (reply_) {
            // Its finished() would only queue done(); this call emits it.
            reply_->disconnect(this);
            reply_->abort();
        }
        deadline_->timer.cancel();
        result_ = subsonicFail(*stopReason_);
    }
    emitDone();
}

void SubsonicTransfer::emitDone()
{
    if (doneEmitted_) {
        return;
    }
    doneEmitted_ = true;
    emit done();
}

SubsonicTransfer::~SubsonicTransfer()
{
    keepAlive_.reset();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

SubsonicResult<QByteArray> SubsonicTransfer::take()
{
    SubsonicResult<QByteArray> result = std::move(*result_);
    return result;
}

bool SubsonicTransfer::checkStatus()
{
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        return true; // not an HTTP answer (yet): nothing to check
    }
    const int code = status.toInt();
    if (code < 200 || code >= 300) {
        stop(SubsonicClientError::status(code));
        return false;
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes_) {
        stop(SubsonicClientError::make(SubsonicClientError::Kind::responseTooLarge));
        return false;
    }
    return true;
}

void SubsonicTransfer::onMetaData()
{
    if (reply_ && !stopReason_) {
        checkStatus();
    }
}

void SubsonicTransfer::onReadyRead()
{
    if (!reply_ || stopReason_ || !checkStatus()) {
        return;
    }
    // Never hold more than one byte past the cap.
    const QByteArray chunk = reply_->read(maxBytes_ + 1 - body_.size());
    body_.append(chunk);
    if (body_.size() > maxBytes_) {
        body_.clear();
        stop(SubsonicClientError::make(SubsonicClientError::Kind::responseTooLarge));
    }
}

void SubsonicTransfer::stop(SubsonicClientError error)
{
    if (stopReason_ || isDone()) {
        return;
    }
    stopReason_ = std::move(error);
    if (reply_ && reply_->isRunning()) {
        reply_->abort(); // finished() follows
    } else {
        onFinished();
    }
}

void SubsonicTransfer::onFinished()
{
    if (isDone()) {
        return;
    }
    deadline_->timer.cancel();
    if (stopReason_) {
        finish(subsonicFail(*stopReason_));
        return;
    }
    if (!reply_) {
        finish(subsonicFail(SubsonicClientError::make(SubsonicClientError::Kind::cancelled)));
        return;
    }
    const QNetworkReply::NetworkError error = reply_->error();
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() >= 300)) {
        finish(subsonicFail(SubsonicClientError::status(status.toInt())));
        return;
    }
    if (error == QNetworkReply::NoError) {
        onReadyRead();
        if (stopReason_) {
            finish(subsonicFail(*stopReason_));
            return;
        }
        finish(std::move(body_));
        return;
    }
    if (error == QNetworkReply::SslHandshakeFailedError) {
        finish(subsonicFail(SubsonicClientError::Kind::certificateNotTrusted));
        return;
    }
    if (error == QNetworkReply::OperationCanceledError && trust_) {
        const std::optional<SubsonicCertificatePrompt> prompt = trust_->storedPrompt();
        const QString host = SubsonicHostPolicy::hostKey(reply_->url().host());
        if (prompt && !host.isEmpty() && prompt->host == host) {
            finish(subsonicFail(SubsonicClientError::Kind::certificateNotTrusted));
            return;
        }
    }
    // The session's inactivity limit ends a reply as "cancelled"; our own
    // stops are recorded above, so a cancellation here is that limit.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        finish(subsonicFail(SubsonicClientError::Kind::timedOut));
        return;
    }
    finish(subsonicFail(SubsonicClientError::network(static_cast<int>(error), reply_->errorString())));
}

void SubsonicTransfer::finish(SubsonicResult<QByteArray> result)
{
    result_ = std::move(result);
    deadline_->timer.cancel();
    QMetaObject::invokeMethod(this, [self = QPointer(this)] {
        if (self) {
            self->emitDone();
        }
    }, Qt::QueuedConnection);
}

} // namespace larkspin
