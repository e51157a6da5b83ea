#pragma once

#include "platform/KeychainBackend.h"

namespace larkspin {

// The system secret store through QtKeychain (the Secret Service on Linux).
//
// QtKeychain's jobs are asynchronous and need an event loop; this backend runs
// them on one process-wide worker thread and blocks the calling thread until
// the job finishes, so callers on any thread get a plain synchronous answer
// and the main thread never spins a nested event loop. A call made while the
// store shows an unlock prompt waits for the user, as the Keychain does.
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
