/*
 * Keeps the map of host key to pinned fingerprint in a memory cache and in one Keychain item
 * written as JSON. restore() fills the cache through decode(), and loadAll() answers from the
 * cache alone. pin() changes a copy of the cached map and hands it to persist(), so restore() has
 * to come first for the stored pins to be carried over.
 */
#include "sources/subsonic/SubsonicTrustStore.h"

#include "signin/KeychainStore.h"
#include "core/AppConfig.h"
#include "core/json/JsonRead.h"
#include "sources/subsonic/SubsonicHostPolicy.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace larkspin {

namespace {

// One object of texts; anything else (a null too) reads as no pins at all.
QMap<QString, QString> decode(const QString& text)
{
    const Result<QJsonObject> object = JsonRead::parseObject(text.toUtf8());
    if (!object) {
        return {};
    }
    QMap<QString, QString> pins;
    for (auto it = object->begin(); it != object->end(); ++it) {
        const Result<std::optional<QString>> pin = JsonRead::text(it.value());
        // All or nothing: one value that is not text drops the other entries too, so a damaged
        // item never yields part of a map.
        if (!pin || !*pin) {
            return {};
        }
        pins.insert(it.key(), **pin);
    }
    return pins;
}

} // namespace

QCoro::Task<Result<void>> SubsonicTrustStore::restore()
{
    return cache_.restore([service = AppConfig::keychainService()]() -> Result<QMap<QString, QString>> {
        const Result<std::optional<QString>> stored = KeychainStore::load(service, QString::fromLatin1(account));
        if (!stored) {
            // Returned as an error, not as an empty map, which would pass for a Keychain without
            // pins.
            return tl::unexpected(stored.error());
        }
        return stored->has_value() ? decode(**stored) : QMap<QString, QString>{};
    });
}

QMap<QString, QString> SubsonicTrustStore::loadAll() const
{
    return cache_.value();
}

QCoro::Task<Result<void>> SubsonicTrustStore::persist(QMap<QString, QString> pins)
{
    cache_.remember(pins);
    if (pins.isEmpty()) {
        co_return co_await KeychainStore::run([service = AppConfig::keychainService()] {
            return KeychainStore::remove(service, QString::fromLatin1(account));
        });
    }
    QJsonObject object;
    for (auto it = pins.cbegin(); it != pins.cend(); ++it) {
        object.insert(it.key(), it.value());
    }
    co_return co_await KeychainStore::run(
        [service = AppConfig::keychainService(),
         packed = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))] {
            return KeychainStore::save(service, QString::fromLatin1(account), packed);
        });
}

QCoro::Task<Result<void>> SubsonicTrustStore::pin(QString host, QString fingerprint)
{
    const QString key = SubsonicHostPolicy::hostKey(host);
    if (key.isEmpty() || fingerprint.isEmpty()) {
        co_return Result<void>{};
    }
    QMap<QString, QString> pins = loadAll();
    // An existing pin of the same host is replaced. The other hosts stay in the map, because
    // persist() writes it whole.
    pins.insert(key, fingerprint.toLower());
    co_return co_await persist(std::move(pins));
}

} // namespace larkspin
