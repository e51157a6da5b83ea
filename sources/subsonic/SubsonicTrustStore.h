#pragma once

#include "signin/KeychainCache.h"
#include "core/async/Result.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

namespace larkspin {

// The user's pinned certificates of local-network servers: host key to
// SHA-256 fingerprint, kept as one Keychain item (a JSON object) and cached
// by this object for the run. The composition root owns the one the
// application uses. The cache may be read from any thread (it has its own
// lock); the Keychain is read and written on its own queue, and the
// functions that reach it are called on the main thread.
class SubsonicTrustStore {
public:
    static constexpr char account[] = "subsonic_pinned_certificates_v1";

    // Reads the item into the cache unless it is there already. A Keychain
    // that cannot be read is an error and leaves the cache unread (no pins
    // are trusted meanwhile); an unparsable item counts as no pins.
    QCoro::Task<Result<void>> restore();
    // The cached pins; none before restore().
    QMap<QString, QString> loadAll() const;
    // Replaces the cache at once, then writes the whole map (empty: deletes
    // the item); the cache keeps the map when the Keychain write fails, and
    // the failure is returned.
    [[nodiscard]] QCoro::Task<Result<void>> persist(QMap<QString, QString> pins);
    // Adds or replaces one host's pin (fingerprint lower-cased). Nothing
    // happens for an empty host or fingerprint.
    [[nodiscard]] QCoro::Task<Result<void>> pin(QString host, QString fingerprint);

private:
    KeychainCache<QMap<QString, QString>> cache_;
};

} // namespace larkspin
