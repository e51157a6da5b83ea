#pragma once

#include "sources/subsonic/SubsonicClientError.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QNetworkReply;

namespace larkspin {

class Clock;
class SubsonicTrustCoordinator;

// One request's body, read as it arrives and capped: a refused status ends
// it before any byte is read, an announced or actual length above the cap
// ends it at once, and the whole transfer has a deadline on the given clock.
// Emits done() exactly once, always from the event loop.
class SubsonicTransfer : public QObject {
    Q_OBJECT
public:
    SubsonicTransfer(QNetworkReply* reply, Clock& clock, qint64 maxBytes, int limitMs,
                     const SubsonicTrustCoordinator* trust);
    ~SubsonicTransfer() override;

    bool isDone() const { return result_.has_value(); }
    // Ends the transfer as cancelled (queued onto this object's thread, so
    // it may be called from any thread).
    void cancelLater();
    // Ends the transfer as cancelled and emits done() before returning, so
    // a waiter resumes even when no event loop runs again (the owner is
    // being destroyed). The waiter may destroy this object from its slot:
    // touch nothing of it after the call.
    void abortNow();
    // Keeps an object (the caller's stop callback) alive as long as the
    // transfer runs.
    void hold(std::shared_ptr<void> keepAlive) { keepAlive_ = std::move(keepAlive); }
    SubsonicResult<QByteArray> take();

signals:
    void done();

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void stop(SubsonicClientError error);
    void finish(SubsonicResult<QByteArray> result);
    bool checkStatus();
    void emitDone();

    QPointer<QNetworkReply> reply_;
    qint64 maxBytes_;
    const SubsonicTrustCoordinator* trust_;
    QByteArray body_;
    std::optional<SubsonicClientError> stopReason_;
    std::optional<SubsonicResult<QByteArray>> result_;
    bool doneEmitted_ = false;
    struct Deadline;
    std::unique_ptr<Deadline> deadline_;
    std::shared_ptr<void> keepAlive_;
};

} // namespace larkspin
