#include "platform/linux/QtKeychainBackend.h"

#include "platform/linux/SecretServiceLock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace larkspin {

namespace {

struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// QtKeychain starts its jobs through one process-wide executor that belongs to
// the thread of the first job and is never torn down, so every job of the
// process must run on that one thread. The first caller's thread becomes it
// (the keychain's serial queue, which lives as long as the process).
std::atomic<std::thread::id> jobThread{};

std::optional<QString> refusal()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        return QStringLiteral("The keychain is never called on the main thread.");
    }
    std::thread::id expected{};
    const std::thread::id self = std::this_thread::get_id();
    if (!jobThread.compare_exchange_strong(expected, self) && expected != self) {
        return QStringLiteral("The keychain is called from one thread only.");
    }
    return std::nullopt;
}

// Runs the job on this thread, in an event loop of its own, until it ends.
JobOutcome runJob(const std::function<QKeychain::Job*()>& makeJob)
{
    if (const std::optional<QString> refused = refusal()) {
        return {QKeychain::OtherError, *refused, {}};
    }
    QEventLoop loop;
    QKeychain::Job* job = makeJob();
    job->setAutoDelete(false);
    // Never fall back to a plain-text settings file.
    job->setInsecureFallback(false);
    std::optional<JobOutcome> outcome;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job* done) {
        if (outcome) {
            return;
        }
        outcome = JobOutcome{done->error(), done->errorString(), {}};
        if (auto* readJob = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
            outcome->data = readJob->binaryData();
        }
        loop.quit();
    });
    job->start();
    if (!outcome) {
        loop.exec();
    }
    // Deleted by the next job's loop: the executor may still be finishing
    // its own handling of this one.
    job->deleteLater();
    return std::move(*outcome);
}

Error toError(const JobOutcome& outcome)
{
    QString code;
    switch (outcome.error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        code = KeychainBackend::kUnavailable;
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        code = KeychainBackend::kAccessDenied;
        break;
    default:
        code = KeychainBackend::kFailed;
        break;
    }
    const QString detail = outcome.errorString.isEmpty() ? QStringLiteral("no details") : outcome.errorString;
    return Error{code, QStringLiteral("The secret store reported an error: %1").arg(detail)};
}

Error lockedError()
{
    return Error{QString(KeychainBackend::kLocked), QStringLiteral("The keyring is locked.")};
}

} // namespace

QtKeychainBackend::QtKeychainBackend()
    : QtKeychainBackend([] { return SecretServiceLock::defaultCollectionLocked(QDBusConnection::sessionBus()); })
{
}

QtKeychainBackend::QtKeychainBackend(LockProbe isLocked)
    : isLocked_(std::move(isLocked))
{
}

// Values are always written as binary data. QtKeychain keeps text and binary
// values of one key as two separate items and reads the text one first, so
// mixing the two modes would let a stale value shadow a newer one; binary
// also keeps the stored bytes exactly as given.
Result<void> QtKeychainBackend::write(const QString& service, const QString& account, const QByteArray& data)
{
    const JobOutcome outcome = runJob([service, account, data] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        job->setBinaryData(data);
        return job;
    });
    if (outcome.error != QKeychain::NoError) {
        return tl::unexpected(isLocked_ && isLocked_() == true ? lockedError() : toError(outcome));
    }
    return {};
}

Result<std::optional<QByteArray>> QtKeychainBackend::read(const QString& service, const QString& account)
{
    // Asked before the read as well: a store unlocked while the read waited
    // on its (dismissed) prompt answers "not found" and is unlocked after it.
    const bool lockedBefore = isLocked_ && isLocked_() == true;
    const JobOutcome outcome = runJob([service, account] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        return job;
    });
    if (outcome.error != QKeychain::NoError && (lockedBefore || (isLocked_ && isLocked_() == true))) {
        // "Not found" from a locked store only means it stayed locked.
        return tl::unexpected(lockedError());
    }
    if (outcome.error == QKeychain::EntryNotFound) {
        return std::optional<QByteArray>{};
    }
    if (outcome.error != QKeychain::NoError) {
        return tl::unexpected(toError(outcome));
    }
    return std::optional<QByteArray>(outcome.data);
}

Result<void> QtKeychainBackend::remove(const QString& service, const QString& account)
{
    const JobOutcome outcome = runJob([service, account] {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return job;
    });
    // A locked store answers a delete as done and keeps the item: it may well
    // still be there.
    if (isLocked_ && isLocked_() == true) {
        return tl::unexpected(lockedError());
    }
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) {
        return tl::unexpected(toError(outcome));
    }
    return {};
}

} // namespace larkspin
