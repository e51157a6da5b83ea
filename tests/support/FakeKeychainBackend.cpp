/*
 * Keeps secrets in a map keyed by the pair of service and account, with one mutex guarding the
 * items, the call log, the injected errors and the read hold. A write, read or remove logs itself,
 * then returns its injected error if one is set, and only then touches the map, so a failed call
 * is still logged. The test's own accessors skip both the log and the errors.
 */
#include "tests/support/FakeKeychainBackend.h"

namespace larkspin::test {

Result<void> FakeKeychainBackend::write(const QString& service, const QString& account, const QByteArray& data)
{
    const std::lock_guard guard(lock_);
    calls_.append(QStringLiteral("write:") + account);
    if (writeError_) {
        return tl::unexpected(*writeError_);
    }
    items_.insert(Key{service, account}, data);
    return {};
}

Result<std::optional<QByteArray>> FakeKeychainBackend::read(const QString& service, const QString& account)
{
    std::unique_lock guard(lock_);
    // Waiting gives up the mutex, so the test can still inspect the store and release the hold. A
    // held read is logged only once released, and it sees the error and items as they are then.
    released_.wait(guard, [this] { return !readsHeld_; });
    calls_.append(QStringLiteral("read:") + account);
    if (readError_) {
        return tl::unexpected(*readError_);
    }
    const auto found = items_.constFind(Key{service, account});
    if (found == items_.constEnd()) {
        // A missing item is a success holding an empty optional, distinct from a failed read.
        return std::optional<QByteArray>{};
    }
    return std::optional<QByteArray>(*found);
}

Result<void> FakeKeychainBackend::remove(const QString& service, const QString& account)
{
    const std::lock_guard guard(lock_);
    calls_.append(QStringLiteral("remove:") + account);
    if (removeError_) {
        return tl::unexpected(*removeError_);
    }
    // Removing an absent key also succeeds.
    items_.remove(Key{service, account});
    return {};
}

void FakeKeychainBackend::put(const QString& service, const QString& account, const QByteArray& data)
{
    const std::lock_guard guard(lock_);
    items_.insert(Key{service, account}, data);
}

std::optional<QByteArray> FakeKeychainBackend::item(const QString& service, const QString& account) const
{
    const std::lock_guard guard(lock_);
    const auto found = items_.constFind(Key{service, account});
    if (found == items_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

int FakeKeychainBackend::itemCount() const
{
    const std::lock_guard guard(lock_);
    return int(items_.size());
}

QStringList FakeKeychainBackend::calls() const
{
    const std::lock_guard guard(lock_);
    return calls_;
}

int FakeKeychainBackend::callCount(const QString& prefix) const
{
    const std::lock_guard guard(lock_);
    int count = 0;
    for (const QString& call : calls_) {
        // A plain prefix match: "read:" counts all reads, and "read:a" also counts "read:ab".
        if (call.startsWith(prefix)) {
            ++count;
        }
    }
    return count;
}

void FakeKeychainBackend::forgetCalls()
{
    const std::lock_guard guard(lock_);
    calls_.clear();
}

void FakeKeychainBackend::failWrites(std::optional<Error> error)
{
    const std::lock_guard guard(lock_);
    // The error stays for later writes until nullopt clears it.
    writeError_ = std::move(error);
}

void FakeKeychainBackend::failReads(std::optional<Error> error)
{
    const std::lock_guard guard(lock_);
    readError_ = std::move(error);
}

void FakeKeychainBackend::failRemoves(std::optional<Error> error)
{
    const std::lock_guard guard(lock_);
    removeError_ = std::move(error);
}

void FakeKeychainBackend::holdReads(bool held)
{
    {
        const std::lock_guard guard(lock_);
        readsHeld_ = held;
    }
    // Several reads may be waiting, so all are woken; each checks the flag again, so a call with
    // true releases none.
    released_.notify_all();
}

} // namespace larkspin::test
