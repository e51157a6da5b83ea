#pragma once

#include "core/async/Result.h"
#include "sources/subsonic/SubsonicCredentials.h"

#include <QString>
#include <QUrl>

#include <optional>

// The Subsonic server's address and sign-in, kept in one Keychain item of the
// application's service and held in a process-wide cache for the rest of the
// run: the Keychain is read at most once per run, and a change made to the
// item by anything else is not noticed until the next start.
//
// The item holds UTF-8 JSON: {"serverURL", "username", "token", "salt"} as
// texts, plus "apiKey" in API-key mode only. Older installations kept four
// plain items instead; they are read when the combined item is missing or
// unusable, copied into it, and removed only by clear().
//
// Every function may be called from any thread; the cache has a lock of its
// own, and the Keychain is never called while it is held.
namespace larkspin::SubsonicCredentialsStore {

inline constexpr char account[] = "subsonic_credentials_v2";
inline constexpr char legacyServerURLAccount[] = "subsonic_server_url";
inline constexpr char legacyUsernameAccount[] = "subsonic_username";
inline constexpr char legacyTokenAccount[] = "subsonic_token";
inline constexpr char legacySaltAccount[] = "subsonic_salt";

// The current credentials, or none. An unreadable, incomplete or unparsable
// item counts as absent. A Keychain that cannot be reached or refuses (not
// running yet, locked) also gives none, but that answer is not remembered:
// the next call asks again.
std::optional<SubsonicCredentials> load();

// Whether credentials are stored, telling "none stored" apart from "the
// Keychain cannot be asked yet" (unknown), which must never be taken for a
// signed-out server.
enum class Presence { stored, absent, unknown };
Presence presence();

// Forms credentials by SubsonicCredentials::make and stores them; when the
// address does not survive a round trip through its text or the rule yields
// none, behaves as clear(). The formed value is cached even when the Keychain
// write fails, so the server stays usable for this run; the failure is
// returned all the same.
[[nodiscard]] Result<void> save(const QUrl& serverURL, const QString& username, const QString& token,
                                const QString& salt, const std::optional<QString>& apiKey);

// Deletes the combined item and the four legacy items and remembers that
// there are no credentials; the first failed delete is returned.
Result<void> clear();

bool isConfigured();

// Forgets the cache, as at the start of a run.
void resetForTesting();

} // namespace larkspin::SubsonicCredentialsStore
