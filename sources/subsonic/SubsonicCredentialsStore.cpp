#include "sources/subsonic/SubsonicCredentialsStore.h"

#include "app/KeychainStore.h"
#include "core/AppConfig.h"
#include "core/json/JsonRead.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace larkspin::SubsonicCredentialsStore {

namespace {

const QString& service()
{
    static const QString name = AppConfig::keychainService();
    return name;
}

struct Cache {
    std::mutex lock;
    bool cacheLoaded = false;
    std::optional<SubsonicCredentials> cachedCredentials;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

void remember(const std::optional<SubsonicCredentials>& credentials)
{
    Cache& state = cache();
    const std::lock_guard guard(state.lock);
    state.cacheLoaded = true;
    state.cachedCredentials = credentials;
}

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

QString addressText(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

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
    return SubsonicCredentials::make(*url, fields[1], fields[2], fields[3], *apiKey);
}

std::optional<SubsonicCredentials> loadLegacy()
{
    QString values[4];
    const char* const accounts[4] = {legacyServerURLAccount, legacyUsernameAccount, legacyTokenAccount,
                                     legacySaltAccount};
    for (int i = 0; i < 4; ++i) {
        std::optional<QString> value = KeychainStore::load(service(), QString::fromLatin1(accounts[i]));
        if (!value) {
            return std::nullopt;
        }
        values[i] = std::move(*value);
    }
    const std::optional<QUrl> url = parseURL(values[0]);
    if (!url) {
        return std::nullopt;
    }
    return SubsonicCredentials::make(*url, values[1], values[2], values[3], std::nullopt);
}

// An error when the Keychain could not be asked: nothing is known then.
Result<std::optional<SubsonicCredentials>> readKeychain()
{
    const Result<std::optional<QString>> stored = KeychainStore::read(service(), QString::fromLatin1(account));
    if (!stored) {
        return tl::unexpected(stored.error());
    }
    if (stored->has_value()) {
        if (std::optional<SubsonicCredentials> credentials = decode(**stored)) {
            return credentials;
        }
    }
    std::optional<SubsonicCredentials> legacy = loadLegacy();
    if (legacy) {
        // Copy into the combined item; the legacy items stay until clear(). A
        // failed write is logged by the Keychain layer and retried next run.
        (void)KeychainStore::save(service(), QString::fromLatin1(account), encode(*legacy));
    }
    return legacy;
}

} // namespace

std::optional<SubsonicCredentials> load()
{
    {
        Cache& state = cache();
        const std::lock_guard guard(state.lock);
        if (state.cacheLoaded) {
            return state.cachedCredentials;
        }
    }
    const Result<std::optional<SubsonicCredentials>> read = readKeychain();
    if (!read) {
        // Not remembered: the next call asks the Keychain again.
        return std::nullopt;
    }
    remember(*read);
    return *read;
}

Presence presence()
{
    {
        Cache& state = cache();
        const std::lock_guard guard(state.lock);
        if (state.cacheLoaded) {
            return state.cachedCredentials ? Presence::stored : Presence::absent;
        }
    }
    const Result<std::optional<SubsonicCredentials>> read = readKeychain();
    if (!read) {
        return Presence::unknown;
    }
    remember(*read);
    return *read ? Presence::stored : Presence::absent;
}

Result<void> save(const QUrl& serverURL, const QString& username, const QString& token, const QString& salt,
                  const std::optional<QString>& apiKey)
{
    const std::optional<QUrl> url = parseURL(addressText(serverURL));
    if (!url) {
        return clear();
    }
    const std::optional<SubsonicCredentials> credentials = SubsonicCredentials::make(*url, username, token, salt, apiKey);
    if (!credentials) {
        return clear();
    }
    Result<void> written = KeychainStore::save(service(), QString::fromLatin1(account), encode(*credentials));
    remember(credentials);
    return written;
}

Result<void> clear()
{
    Result<void> outcome;
    for (const char* name : {account, legacyServerURLAccount, legacyUsernameAccount, legacyTokenAccount,
                             legacySaltAccount}) {
        Result<void> removed = KeychainStore::remove(service(), QString::fromLatin1(name));
        if (!removed && outcome) {
            outcome = std::move(removed);
        }
    }
    remember(std::nullopt);
    return outcome;
}

bool isConfigured()
{
    return load().has_value();
}

void resetForTesting()
{
    Cache& state = cache();
    const std::lock_guard guard(state.lock);
    state.cacheLoaded = false;
    state.cachedCredentials.reset();
}

} // namespace larkspin::SubsonicCredentialsStore
