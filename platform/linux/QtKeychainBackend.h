#pragma once

#include "platform/KeychainBackend.h"

#include <functional>
#include <optional>

namespace larkspin {

// The system secret store through QtKeychain (the Secret Service on Linux).
//
// QtKeychain's jobs are asynchronous and need an event loop; this backend
// runs each job in an event loop of the calling thread and returns when it
// ends, so a call made while the store shows an unlock prompt waits for the
// user, as the Keychain does. Calls come from one thread only, the keychain's
// serial queue (KeychainStore::run): a call on the main thread, or from a
// second thread, fails at once.
//
// QtKeychain's plain-text fallback is always off: when no secret service is
// reachable every call fails, and nothing is written anywhere else.
//
// A locked store whose unlock prompt cannot show (or is turned down) answers
// a read as if the item were missing; so a missing item, or any failure, is
// checked against the store's lock, and a locked store fails with kLocked.
class QtKeychainBackend final : public KeychainBackend {
public:
    // Whether the store is locked (none when it does not say); blocking, on
    // the keychain's thread.
    using LockProbe = std::function<std::optional<bool>()>;

    // The Secret Service on the session bus.
    QtKeychainBackend();
    explicit QtKeychainBackend(LockProbe isLocked);

    Result<void> write(const QString& service, const QString& account, const QByteArray& data) override;
    Result<std::optional<QByteArray>> read(const QString& service, const QString& account) override;
    Result<void> remove(const QString& service, const QString& account) override;

private:
    LockProbe isLocked_;
};

} // namespace larkspin
