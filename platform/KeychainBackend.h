#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace larkspin {

// The user's secret store: generic-password items addressed by (service,
// account), each holding opaque bytes.
//
// Every call is synchronous: an implementation that talks to an asynchronous
// service blocks the caller until the service answers, so the app calls it
// on the keychain's serial queue, never on the main thread. A missing item is not an error: read answers std::nullopt and
// remove succeeds. Any other failure is an Error with one of the codes below.
class KeychainBackend {
public:
    // No secret store is reachable on this system (no service running, no
    // backend for the platform).
    static constexpr QLatin1String kUnavailable{"keychain_unavailable"};
    // The store refused: access denied, or an unlock prompt turned down.
    static constexpr QLatin1String kAccessDenied{"keychain_access_denied"};
    // The store is locked and was not unlocked for this call: whether an
    // item exists is unknown until it is (SecretStoreLock tells when).
    static constexpr QLatin1String kLocked{"keychain_locked"};
    // Anything else the store reported.
    static constexpr QLatin1String kFailed{"keychain_failed"};

    virtual ~KeychainBackend() = default;

    // Stores the bytes, replacing the item's value when it exists.
    virtual Result<void> write(const QString& service, const QString& account, const QByteArray& data) = 0;
    virtual Result<std::optional<QByteArray>> read(const QString& service, const QString& account) = 0;
    virtual Result<void> remove(const QString& service, const QString& account) = 0;
};

} // namespace larkspin
