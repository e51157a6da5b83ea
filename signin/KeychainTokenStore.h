#pragma once

#include "signin/StoredOAuthToken.h"
#include "core/async/Result.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

namespace larkspin {

// The Google sign-in's tokens. The long-lived refresh token is kept in the
// Keychain under the application's service; the access token, its expiry and
// the account's e-mail address live in memory only. The Keychain is read and
// written on its own queue, never on the main thread; the cached values are
// guarded by one lock, which is never held across a Keychain call.
class KeychainTokenStore {
public:
    static constexpr char refreshAccount[] = "google_refresh_token";
    // Accounts of an older layout; only ever deleted.
    static constexpr char legacyAccessAccount[] = "google_access_token";
    static constexpr char legacyExpiryAccount[] = "google_token_expiry";
    static constexpr char legacyEmailAccount[] = "google_user_email";

    // Takes the service name from AppConfig; does not read the Keychain.
    KeychainTokenStore();

    // The cached refresh token, else the stored one. A missing item leaves the
    // cache empty, so the next call asks the Keychain again; a Keychain that
    // cannot be read is an error, not a missing token.
    QCoro::Task<Result<std::optional<QString>>> loadRefreshToken();
    std::optional<StoredOAuthToken> loadAccessToken() const;
    std::optional<QString> loadEmail() const;

    // Records a sign-in or refresh result. An absent or empty refresh token
    // keeps the one in force (a token reply may leave it out). A new refresh
    // token is cached at once and then written to the Keychain; when that
    // write fails the token stays usable in memory for this run and the
    // failure is returned.
    [[nodiscard]] QCoro::Task<Result<void>> save(QString accessToken, Clock::TimePoint expiresAt,
                                                 std::optional<QString> refreshToken, std::optional<QString> email);

    // Signs out: empties the caches at once, then deletes the stored items;
    // the first failed delete is returned.
    QCoro::Task<Result<void>> clear();

    const QString& service() const { return service_; }

private:
    const QString service_;

    mutable std::mutex lock_;
    std::optional<StoredOAuthToken> cachedAccessToken_;
    std::optional<QString> cachedRefreshToken_;
    std::optional<QString> cachedEmail_;
    // Bumped whenever save or clear sets the refresh token, so that a Keychain
    // read that started earlier never replaces a newer value.
    std::uint64_t refreshGeneration_ = 0;
};

} // namespace larkspin
