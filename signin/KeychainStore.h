#pragma once

#include "core/async/Result.h"
#include "core/async/SerialQueue.h"
#include "platform/KeychainBackend.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The only code that talks to the user's secret store. Text values are kept
// as generic-password items by (service, account), their bytes the UTF-8 form
// of the text.
//
// A call to the store blocks its caller until the store answers (an unlock
// prompt waits for the user), so callers run it as a job on the keychain's
// own serial queue and await the answer on the main thread:
//     co_await KeychainStore::run([] { return KeychainStore::load(service, account); });
// The system's backend refuses calls made on the main thread.
//
// The secret store itself is the backend installed with setBackend() (the
// application installs the system's at start-up). While the UI-test mode is
// active every call works on one process-wide in-memory table instead, so
// that such a run never touches the real store.
namespace larkspin::KeychainStore {

// The queue every call to the store runs on; it lives as long as the process.
SerialQueue& queue();

// co_await run(job): job runs on the keychain queue; resumes on the main
// thread with its result.
template <typename F>
auto run(F job)
{
    return queue().run(std::move(job));
}

// Stores or replaces the value. A failure is logged (the account name and the
// reason, never the value) and returned.
[[nodiscard]] Result<void> save(const QString& service, const QString& account, const QString& value);

// The stored text; std::nullopt when the item is missing or does not hold
// valid UTF-8. A store that cannot be read (unreachable, locked, refused) is
// an error, logged and returned: it says nothing about whether the item
// exists.
Result<std::optional<QString>> load(const QString& service, const QString& account);

// Removes the item. A missing item is no failure; any other failure is logged
// and returned.
Result<void> remove(const QString& service, const QString& account);

// The secret store used outside UI-test mode; null (the start) makes every
// call fail with KeychainBackend::kUnavailable.
void setBackend(std::shared_ptr<KeychainBackend> backend);

// Strict UTF-8: any malformed sequence (overlong form, encoded surrogate,
// value above U+10FFFF, stray or missing continuation byte) gives nullopt.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// A table of items in memory, guarded by its own lock. The UI-test mode's
// process-wide table is one of these; tests install one as the backend.
class InMemoryItems final : public KeychainBackend {
public:
    Result<void> write(const QString& service, const QString& account, const QByteArray& data) override;
    Result<std::optional<QByteArray>> read(const QString& service, const QString& account) override;
    Result<void> remove(const QString& service, const QString& account) override;

private:
    struct Key {
        QString service;
        QString account;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept { return qHashMulti(seed, key.service, key.account); }

    std::mutex lock_;
    QHash<Key, QByteArray> values_;
};

} // namespace larkspin::KeychainStore
