/*
 * Holds the sign-in tokens in memory behind one mutex and writes only the refresh token to the
 * Keychain. Loading it tries the cache first, then reads the Keychain with the mutex released. A
 * generation counter, raised whenever the cached refresh token is replaced or cleared, tells such
 * a read that its result is stale.
 */
#include "app/KeychainTokenStore.h"

#include "app/KeychainStore.h"
#include "core/AppConfig.h"

namespace larkspin {

KeychainTokenStore::KeychainTokenStore()
    : service_(AppConfig::keychainService())
{
}

std::optional<QString> KeychainTokenStore::loadRefreshToken()
{
    std::uint64_t generation = 0;
    {
        const std::lock_guard guard(lock_);
        if (cachedRefreshToken_) {
            return cachedRefreshToken_;
        }
        // If this reads 4 and a save raises the counter to 5 during the Keychain read, the loaded
        // value is dropped.
        generation = refreshGeneration_;
    }
    const std::optional<QString> loaded = KeychainStore::load(service_, QString::fromLatin1(refreshAccount));
    const std::lock_guard guard(lock_);
    if (refreshGeneration_ != generation) {
        // A save or sign-out landed while the Keychain was read: the token the
        // sign-in service handed over last is the one in use.
        return cachedRefreshToken_;
    }
    // A miss is not cached, so the next call asks the Keychain again.
    if (loaded) {
        cachedRefreshToken_ = loaded;
    }
    return loaded;
}

std::optional<StoredOAuthToken> KeychainTokenStore::loadAccessToken() const
{
    const std::lock_guard guard(lock_);
    return cachedAccessToken_;
}

std::optional<QString> KeychainTokenStore::loadEmail() const
{
    const std::lock_guard guard(lock_);
    return cachedEmail_;
}

Result<void> KeychainTokenStore::save(const QString& accessToken, Clock::TimePoint expiresAt,
                                      const std::optional<QString>& refreshToken,
                                      const std::optional<QString>& email)
{
    std::optional<QString> trimmedEmail;
    if (email) {
        QString trimmed = email->trimmed();
        if (!trimmed.isEmpty()) {
            trimmedEmail = std::move(trimmed);
        }
    }
    // An empty refresh token in a reply means "none given", never "forget the
    // stored one".
    const bool newRefreshToken = refreshToken && !refreshToken->isEmpty();
    {
        const std::lock_guard guard(lock_);
        if (newRefreshToken) {
            cachedRefreshToken_ = refreshToken;
            ++refreshGeneration_;
        }
        // Without a new refresh token the cached one is carried over; a missing or blank email
        // still replaces the cached one.
        cachedAccessToken_ = StoredOAuthToken{accessToken, cachedRefreshToken_, expiresAt, trimmedEmail};
        cachedEmail_ = trimmedEmail;
    }
    if (!newRefreshToken) {
        return {};
    }
    // The cache is already updated, so a failed write leaves the new token usable in memory.
    return KeychainStore::save(service_, QString::fromLatin1(refreshAccount), *refreshToken);
}

Result<void> KeychainTokenStore::clear()
{
    Result<void> outcome;
    for (const char* account : {refreshAccount, legacyAccessAccount, legacyExpiryAccount, legacyEmailAccount}) {
        Result<void> removed = KeychainStore::remove(service_, QString::fromLatin1(account));
        // The first failure is the one reported, and the remaining accounts are still tried.
        if (!removed && outcome) {
            outcome = std::move(removed);
        }
    }
    const std::lock_guard guard(lock_);
    cachedAccessToken_.reset();
    cachedRefreshToken_.reset();
    cachedEmail_.reset();
    // Raised after the removals, so a load that read the token before them cannot cache it again.
    ++refreshGeneration_;
    return outcome;
}

} // namespace larkspin
