#pragma once

#include "signin/KeychainCache.h"
#include "core/async/Result.h"
#include "sources/subsonic/SubsonicCredentials.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace larkspin {

// The Subsonic server's address and sign-in, kept in one Keychain item of the
// application's service and cached by this object for the rest of the run:
// restore() reads the Keychain once, and a change made to the item by
// anything else is not noticed until the next start. The composition root
// owns the one the application uses.
//
// The item holds UTF-8 JSON: {"serverURL", "username", "token", "salt"} as
// texts, plus "apiKey" in API-key mode only. Older installations kept four
// plain items instead; they are read when the combined item is missing or
// unusable, copied into it, and removed only by clear().
//
// The Keychain is read and written on its own queue, never on the main
// thread; the functions below are called on the main thread.
class SubsonicCredentialsStore {
public:
    static constexpr char account[] = "subsonic_credentials_v2";
    static constexpr char legacyServerURLAccount[] = "subsonic_server_url";
    static constexpr char legacyUsernameAccount[] = "subsonic_username";
    static constexpr char legacyTokenAccount[] = "subsonic_token";
    static constexpr char legacySaltAccount[] = "subsonic_salt";

    // Reads the item into the cache unless it is there already. A Keychain that
    // cannot be read (not reachable yet, locked, refused) is an error and leaves
    // the cache unread, so the next restore() tries again: it never counts as
    // "no credentials". An incomplete or unparsable item counts as absent.
    QCoro::Task<Result<void>> restore();

    // True once restore() has read the Keychain, or save() or clear() has set
    // the credentials.
    bool isRestored() const;

    // The cached credentials; none before restore() and when there are none.
    std::optional<SubsonicCredentials> load() const;

    // Whether credentials are stored, from the cache: unknown until restore()
    // has read the Keychain, so "the Keychain cannot be asked yet" is never
    // taken for a signed-out server.
    enum class Presence { stored, absent, unknown };
    Presence presence() const;

    // Forms credentials by SubsonicCredentials::make and caches them at once,
    // then writes them to the Keychain; when the address does not survive a
    // round trip through its text or the rule yields none, behaves as clear().
    // The formed value stays cached when the Keychain write fails, so the
    // server stays usable for this run; the failure is returned all the same.
    [[nodiscard]] QCoro::Task<Result<void>> save(QUrl serverURL, QString username, QString token, QString salt,
                                                 std::optional<QString> apiKey);

    // Remembers at once that there are no credentials, then deletes the
    // combined item and the four legacy items; the first failed delete is
    // returned.
    QCoro::Task<Result<void>> clear();

    bool isConfigured() const;

private:
    KeychainCache<std::optional<SubsonicCredentials>> cache_;
};

} // namespace larkspin
