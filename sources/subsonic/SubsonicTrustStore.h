#pragma once

#include "core/async/Result.h"

#include <QMap>
#include <QString>

// The user's pinned certificates of local-network servers: host key to
// SHA-256 fingerprint, kept as one Keychain item (a JSON object) and cached
// for the run. Any thread; the cache has its own lock and the Keychain is
// never called while it is held.
namespace larkspin::SubsonicTrustStore {

inline constexpr char account[] = "subsonic_pinned_certificates_v1";

QMap<QString, QString> loadAll();
// Writes the whole map (empty: deletes the item) and replaces the cache, also
// when the Keychain write fails; the failure is returned.
[[nodiscard]] Result<void> persist(const QMap<QString, QString>& pins);
// Adds or replaces one host's pin (fingerprint lower-cased). Nothing happens
// for an empty host or fingerprint.
[[nodiscard]] Result<void> pin(const QString& host, const QString& fingerprint);

void resetForTesting();

} // namespace larkspin::SubsonicTrustStore
