/*
 * Keeps the server sign-in in the Keychain and answers questions about it from an in-memory cache.
 * restore() fills the cache from the combined JSON item, or from the four older items when that
 * one gives nothing usable. save() and clear() change the cache first and the Keychain afterwards,
 * so readers see the new state while the write is pending. Stored data passes through
 * SubsonicCredentials::make on the way in and on the way out.
 */
#include "sources/subsonic/SubsonicCredentialsStore.h"

#include "signin/KeychainStore.h"
#include "core/AppConfig.h"
#include "core/json/JsonRead.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace larkspin {

namespace {

using Store = SubsonicCredentialsStore;

std::optional<QUrl> parseURL(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// Used both for writing the item and for the check in save(), so an address that passes the check
// is stored in the very text that was parsed.
QString addressText(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

// In API-key mode the user name, token and salt are written as empty texts, not left out, because
// decode() insists on finding those keys.
QString encode(const SubsonicCredentials& credentials)
{
    QJsonObject packed{
        {QStringLiteral("serverURL"), addressText(credentials.serverURL)},
        {QStringLiteral("username"), credentials.username},
        {QStringLiteral("token"), credentials.token},
        {QStringLiteral("salt"), credentials.salt},
    };
    if (credentials.apiKey) {
        packed.insert(QStringLiteral("apiKey"), *credentials.apiKey);
    }
    return QString::fromUtf8(QJsonDocument(packed).toJson(QJsonDocument::Compact));
}

// Null for a required key is as bad as a missing one; "apiKey" may be missing
// or null.
std::optional<SubsonicCredentials> decode(const QString& text)
{
    const Result<QJsonObject> object = JsonRead::parseObject(text.toUtf8());
    if (!object) {
        return std::nullopt;
    }
    QString fields[4];
    const QStringView required[4] = {u"serverURL", u"username", u"token", u"salt"};
    for (int i = 0; i < 4; ++i) {
        const Result<std::optional<QString>> value = JsonRead::text(*object, required[i]);
        if (!value || !value->has_value()) {
            return std::nullopt;
        }
        fields[i] = **value;
    }
    const Result<std::optional<QString>> apiKey = JsonRead::text(*object, u"apiKey");
    if (!apiKey) {
        return std::nullopt;
    }
    const std::optional<QUrl> url = parseURL(fields[0]);
    if (!url) {
        return std::nullopt;
    }
    // make() judges the fields again, so an item with a blank salt and no API key yields none
    // although it parsed.
    return SubsonicCredentials::make(*url, fields[1], fields[2], fields[3], *apiKey);
}

// Runs on the keychain queue.
Result<std::optional<SubsonicCredentials>> loadLegacy(const QString& service)
{
    QString values[4];
    const char* const accounts[4] = {Store::legacyServerURLAccount, Store::legacyUsernameAccount,
                                     Store::legacyTokenAccount, Store::legacySaltAccount};
    // A failed read and a missing item end differently: the first is returned as an error, the
    // second means there are no legacy credentials, whatever the other items hold.
    for (int i = 0; i < 4; ++i) {
        Result<std::optional<QString>> value = KeychainStore::load(service, QString::fromLatin1(accounts[i]));
        if (!value) {
            return tl::unexpected(value.error());
        }
        if (!value->has_value()) {
            return std::optional<SubsonicCredentials>{};
        }
        values[i] = std::move(**value);
    }
    const std::optional<QUrl> url = parseURL(values[0]);
    if (!url) {
        return std::optional<SubsonicCredentials>{};
    }
    return SubsonicCredentials::make(*url, values[1], values[2], values[3], std::nullopt);
}

// Runs on the keychain queue.
Result<std::optional<SubsonicCredentials>> readKeychain(const QString& service)
{
    // An error here must not lead on to the legacy items: an unreadable Keychain would otherwise
    // look like one without credentials.
    const Result<std::optional<QString>> stored = KeychainStore::load(service, QString::fromLatin1(Store::account));
    if (!stored) {
        return tl::unexpected(stored.error());
    }
    if (stored->has_value()) {
        // An item that does not decode falls through to the legacy ones, and the copy below then
        // overwrites it.
        if (std::optional<SubsonicCredentials> credentials = decode(**stored)) {
            return credentials;
        }
    }
    Result<std::optional<SubsonicCredentials>> legacy = loadLegacy(service);
    if (legacy && legacy->has_value()) {
        // Copy into the combined item; the legacy items stay until clear(). A
        // failed write is logged by the Keychain layer and retried next run.
        (void)KeychainStore::save(service, QString::fromLatin1(Store::account), encode(**legacy));
    }
    return legacy;
}

} // namespace

QCoro::Task<Result<void>> SubsonicCredentialsStore::restore()
{
    // The service name is fetched here, on the calling thread, and copied into the function that
    // runs on the keychain queue.
    return cache_.restore([service = AppConfig::keychainService()] { return readKeychain(service); });
}

bool SubsonicCredentialsStore::isRestored() const
{
    return cache_.isRestored();
}

std::optional<SubsonicCredentials> SubsonicCredentialsStore::load() const
{
    return cache_.value();
}

SubsonicCredentialsStore::Presence SubsonicCredentialsStore::presence() const
{
    // Must come first: before a restore load() is empty too, and would be reported as absent.
    if (!cache_.isRestored()) {
        return Presence::unknown;
    }
    return load() ? Presence::stored : Presence::absent;
}

QCoro::Task<Result<void>> SubsonicCredentialsStore::save(QUrl serverURL, QString username, QString token, QString salt,
                                                          std::optional<QString> apiKey)
{
    const std::optional<QUrl> url = parseURL(addressText(serverURL));
    std::optional<SubsonicCredentials> credentials;
    if (url) {
        credentials = SubsonicCredentials::make(*url, username, token, salt, apiKey);
    }
    if (!credentials) {
        // Saving unusable values therefore erases the earlier sign-in, from the cache and from the
        // Keychain.
        co_return co_await clear();
    }
    // Comes before the first wait, so load() returns the new value as soon as the caller has
    // started save(). The queued function owns copies of its data and does not use this object.
    cache_.remember(credentials);
    co_return co_await KeychainStore::run([service = AppConfig::keychainService(), packed = encode(*credentials)] {
        return KeychainStore::save(service, QString::fromLatin1(account), packed);
    });
}

QCoro::Task<Result<void>> SubsonicCredentialsStore::clear()
{
    cache_.remember(std::nullopt);
    co_return co_await KeychainStore::run([service = AppConfig::keychainService()] {
        Result<void> outcome;
        // The legacy items have to go as well: if one full set stayed, the next run's restore()
        // would copy it back and the sign-in would return.
        for (const char* name : {account, legacyServerURLAccount, legacyUsernameAccount, legacyTokenAccount,
                                 legacySaltAccount}) {
            Result<void> removed = KeychainStore::remove(service, QString::fromLatin1(name));
            // A failure does not stop the loop. If the second and fourth deletes fail, the other
            // three are still done and the second's error is returned.
            if (!removed && outcome) {
                outcome = std::move(removed);
            }
        }
        return outcome;
    });
}

bool SubsonicCredentialsStore::isConfigured() const
{
    return load().has_value();
}

} // namespace larkspin
