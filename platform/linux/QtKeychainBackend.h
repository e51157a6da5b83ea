#pragma once

#include "platform/KeychainBackend.h"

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
class QtKeychainBackend final : public KeychainBackend {
public:
    QtKeychainBackend() = default;

    Result<void> write(const QString& service, const QString& account, const QByteArray& data) override;
    Result<std::optional<QByteArray>> read(const QString& service, const QString& account) override;
    Result<void> remove(const QString& service, const QString& account) override;
};

} // namespace larkspin
