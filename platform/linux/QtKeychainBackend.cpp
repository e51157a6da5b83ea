#include "platform/linux/QtKeychainBackend.h"

#include <QObject>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <functional>
#include <future>
#include <memory>

namespace larkspin {

namespace {

struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// QtKeychain starts its jobs through one process-wide executor that belongs to
// the thread of the first job and is never torn down. So every job of the
// process runs on this one thread, and the thread is kept for the life of the
// process rather than stopped with a backend.
QObject* keychainThreadContext()
{
    static QObject* const context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("Larkspin.Keychain"));
        thread->start();
        auto* object = new QObject;
        object->moveToThread(thread);
        return object;
    }();
    return context;
}

JobOutcome runJob(std::function<QKeychain::Job*()> makeJob)
{
    QObject* context = keychainThreadContext();
    if (QThread::currentThread() == context->thread()) {
        // Blocking here would wait for ourselves.
        return {QKeychain::OtherError, QStringLiteral("The keychain was called from its own worker thread."), {}};
    }
    auto promise = std::make_shared<std::promise<JobOutcome>>();
    std::future<JobOutcome> future = promise->get_future();
    QMetaObject::invokeMethod(
        context,
        [makeJob = std::move(makeJob), promise] {
            QKeychain::Job* job = makeJob();
            job->setAutoDelete(false);
            // Never fall back to a plain-text settings file.
            job->setInsecureFallback(false);
            auto answered = std::make_shared<bool>(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise, answered](QKeychain::Job* done) {
                done->deleteLater();
                if (*answered) {
                    return;
                }
                *answered = true;
                JobOutcome outcome{done->error(), done->errorString(), {}};
                if (auto* readJob = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
                    outcome.data = readJob->binaryData();
                }
                promise->set_value(std::move(outcome));
            });
            job->start();
        },
        Qt::QueuedConnection);
    return future.get();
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

} // namespace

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
        return tl::unexpected(toError(outcome));
    }
    return {};
}

Result<std::optional<QByteArray>> QtKeychainBackend::read(const QString& service, const QString& account)
{
    const JobOutcome outcome = runJob([service, account] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        return job;
    });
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
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) {
        return tl::unexpected(toError(outcome));
    }
    return {};
}

} // namespace larkspin
