/*
 * Passes each save, load and remove to a backend chosen at the moment of the call, converting
 * between text and UTF-8 bytes on the way. currentBackend picks the in-memory table in UI-test
 * mode and the installed backend otherwise; a null backend becomes an ordinary error result. These
 * functions do not move to the queue themselves but block the thread they are called on, so the
 * caller has to submit them as jobs.
 */
#include "signin/KeychainStore.h"

#include "logging/LogService.h"
#include "core/UITestMode.h"

#include <QStringDecoder>

namespace larkspin::KeychainStore {

namespace {

const QString kLogCategory = QStringLiteral("keychain");

struct InstalledBackend {
    std::mutex lock;
    std::shared_ptr<KeychainBackend> backend;
};

InstalledBackend& installed()
{
    // Built on first use, so setBackend does not depend on the initialisation order of other
    // statics.
    static InstalledBackend instance;
    return instance;
}

std::shared_ptr<KeychainBackend> uiTestItems()
{
    static const std::shared_ptr<KeychainBackend> items = std::make_shared<InMemoryItems>();
    return items;
}

std::shared_ptr<KeychainBackend> currentBackend()
{
    if (UITestMode::isActive()) {
        return uiTestItems();
    }
    InstalledBackend& slot = installed();
    const std::lock_guard guard(slot.lock);
    // Returns a copy of the pointer: the backend stays alive for the whole operation even if
    // setBackend replaces it meanwhile, and the lock is free while the store blocks.
    return slot.backend;
}

Error noBackend()
{
    return Error{QString(KeychainBackend::kUnavailable), QStringLiteral("No secret store is available.")};
}

// Only the operation, the account name and the error code reach the log.
void logFailure(const char* operation, const QString& account, const Error& error)
{
    // Passing all three strings to one arg() call fills the places in a single pass, so a "%1"
    // inside an account name stays as it is.
    LogService::shared().log(
        QStringLiteral("KeychainStore: %1 of %2 failed (%3)").arg(QLatin1String(operation), account, error.code),
        kLogCategory);
}

} // namespace

SerialQueue& queue()
{
    // Never destroyed: a job still waiting for an unlock prompt must not
    // hold up the end of the process, and the system backend needs every
    // call on one thread for the life of the process.
    static SerialQueue* const keychain = new SerialQueue(QStringLiteral("Larkspin.Keychain"));
    return *keychain;
}

void setBackend(std::shared_ptr<KeychainBackend> backend)
{
    InstalledBackend& slot = installed();
    const std::lock_guard guard(slot.lock);
    slot.backend = std::move(backend);
}

Result<void> save(const QString& service, const QString& account, const QString& value)
{
    const std::shared_ptr<KeychainBackend> backend = currentBackend();
    // A null backend takes the same path as a failed write, so it is logged too.
    Result<void> written = backend ? backend->write(service, account, value.toUtf8()) : tl::unexpected(noBackend());
    if (!written) {
        logFailure("save", account, written.error());
    }
    return written;
}

Result<std::optional<QString>> load(const QString& service, const QString& account)
{
    const std::shared_ptr<KeychainBackend> backend = currentBackend();
    const Result<std::optional<QByteArray>> read =
        backend ? backend->read(service, account) : tl::unexpected(noBackend());
    if (!read) {
        logFailure("load", account, read.error());
        return tl::unexpected(read.error());
    }
    // The Result tells whether the store answered, the inner optional whether the item exists. A
    // missing item is a normal answer and is not logged.
    if (!read->has_value()) {
        return std::optional<QString>{};
    }
    std::optional<QString> text = decodeUtf8(**read);
    // The caller gets the same empty optional as for a missing item; only the log tells the two
    // apart.
    if (!text) {
        LogService::shared().log(QStringLiteral("KeychainStore: value of %1 is not UTF-8").arg(account), kLogCategory);
    }
    return text;
}

Result<void> remove(const QString& service, const QString& account)
{
    const std::shared_ptr<KeychainBackend> backend = currentBackend();
    Result<void> removed = backend ? backend->remove(service, account) : tl::unexpected(noBackend());
    if (!removed) {
        logFailure("delete", account, removed.error());
    }
    return removed;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // Keep a leading byte-order mark as a character: the stored bytes are the
    // text, nothing is stripped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() returns a proxy, and the decoding happens on conversion to QString. With auto here,
    // hasError() would be asked before any byte was decoded. Being stateless, the decoder also
    // reports a sequence cut off at the end as an error.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

Result<void> InMemoryItems::write(const QString& service, const QString& account, const QByteArray& data)
{
    const std::lock_guard guard(lock_);
    values_.insert(Key{service, account}, data);
    return {};
}

Result<std::optional<QByteArray>> InMemoryItems::read(const QString& service, const QString& account)
{
    const std::lock_guard guard(lock_);
    const auto found = values_.constFind(Key{service, account});
    if (found == values_.constEnd()) {
        return std::optional<QByteArray>{};
    }
    return std::optional<QByteArray>(*found);
}

Result<void> InMemoryItems::remove(const QString& service, const QString& account)
{
    const std::lock_guard guard(lock_);
    // Removing an absent key does nothing, which is why a missing item counts as success.
    values_.remove(Key{service, account});
    return {};
}

} // namespace larkspin::KeychainStore
