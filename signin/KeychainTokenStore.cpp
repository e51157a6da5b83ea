/*
 * Keeps the sign-in's tokens in memory and mirrors the refresh token alone to the Keychain. save
 * and clear change the caches under the lock first and queue the Keychain work afterwards, so
 * readers see the new state without waiting for the store. loadRefreshToken compares
 * refreshGeneration_ before and after its read to notice a change that happened in between.
 */
#include "signin/KeychainTokenStore.h"

#include "signin/KeychainStore.h"
#include "core/AppConfig.h"

namespace larkspin {

KeychainTokenStore::KeychainTokenStore()
    : service_(AppConfig::keychainService())
{
}

QCoro::Task<Result<std::optional<QString>>> KeychainTokenStore::loadRefreshToken()
{
    std::optional<QString> cached;
    std::uint64_t generation = 0;
    {
        // Token and generation are copied under one lock so that they describe the same moment.
        // The scope ends before the co_await, which must not suspend with the mutex held.
        const std::lock_guard guard(lock_);
        cached = cachedRefreshToken_;
        generation = refreshGeneration_;
    }
    if (cached) {
        co_return cached;
    }
    // The job captures a copy of the service name, so it does not touch this object from the
    // queue's thread.
    Result<std::optional<QString>> loaded = co_await KeychainStore::run(
        [service = service_] { return KeychainStore::load(service, QString::fromLatin1(refreshAccount)); });
    if (!loaded) {
        co_return loaded;
    }
    std::optional<QString> answer;
    {
        const std::lock_guard guard(lock_);
        // If the generation was 3 when the read began and clear() made it 4, the token just read
        // is discarded and the answer is empty.
        if (refreshGeneration_ != generation) {
            // A save or sign-out landed while the Keychain was read: the token
            // the sign-in service handed over last is the one in use.
            answer = cachedRefreshToken_;
        } else {
            if (loaded->has_value()) {
                cachedRefreshToken_ = *loaded;
            }
            answer = *loaded;
        }
    }
    co_return answer;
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

QCoro::Task<Result<void>> KeychainTokenStore::save(QString accessToken, Clock::TimePoint expiresAt,
                                                   std::optional<QString> refreshToken, std::optional<QString> email)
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
        // Built after the refresh token is updated, so the record carries the one in force. If
        // none is cached yet, that field stays empty even when the Keychain holds one.
        cachedAccessToken_ = StoredOAuthToken{accessToken, cachedRefreshToken_, expiresAt, trimmedEmail};
        // Unlike the refresh token, an absent or blank e-mail address replaces the cached one with
        // nothing.
        cachedEmail_ = trimmedEmail;
    }
    if (!newRefreshToken) {
        co_return Result<void>{};
    }
    co_return co_await KeychainStore::run([service = service_, token = *refreshToken] {
        return KeychainStore::save(service, QString::fromLatin1(refreshAccount), token);
    });
}

QCoro::Task<Result<void>> KeychainTokenStore::clear()
{
    {
        const std::lock_guard guard(lock_);
        cachedAccessToken_.reset();
        cachedRefreshToken_.reset();
        cachedEmail_.reset();
        // Without this step a load already under way would put the old token back into the cache.
        ++refreshGeneration_;
    }
    co_return co_await KeychainStore::run([service = service_] {
        Result<void> outcome;
        for (const char* account : {refreshAccount, legacyAccessAccount, legacyExpiryAccount, legacyEmailAccount}) {
            Result<void> removed = KeychainStore::remove(service, QString::fromLatin1(account));
            // Only the first failure is kept, and the loop goes on so that one failed delete does
            // not leave the remaining accounts untried.
            if (!removed && outcome) {
                outcome = std::move(removed);
            }
        }
        return outcome;
    });
}

} // namespace larkspin
