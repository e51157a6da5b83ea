#include "sources/subsonic/SubsonicTrustStore.h"

#include "app/KeychainStore.h"
#include "core/AppConfig.h"
#include "sources/subsonic/SubsonicHostPolicy.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace larkspin::SubsonicTrustStore {

namespace {

const QString& service()
{
    static const QString name = AppConfig::keychainService();
    return name;
}

struct Cache {
    std::mutex lock;
    bool cacheLoaded = false;
    QMap<QString, QString> cachedPins;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

void remember(const QMap<QString, QString>& pins)
{
    Cache& state = cache();
    const std::lock_guard guard(state.lock);
    state.cacheLoaded = true;
    state.cachedPins = pins;
}

QMap<QString, QString> decode(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {};
    }
    QMap<QString, QString> pins;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) {
            return {};
        }
        pins.insert(it.key(), it.value().toString());
    }
    return pins;
}

} // namespace

QMap<QString, QString> loadAll()
{
    {
        Cache& state = cache();
        const std::lock_guard guard(state.lock);
        if (state.cacheLoaded) {
            return state.cachedPins;
        }
    }
    QMap<QString, QString> pins;
    if (const std::optional<QString> stored = KeychainStore::load(service(), QString::fromLatin1(account))) {
        pins = decode(*stored);
    }
    remember(pins);
    return pins;
}

Result<void> persist(const QMap<QString, QString>& pins)
{
    Result<void> outcome;
    if (pins.isEmpty()) {
        outcome = KeychainStore::remove(service(), QString::fromLatin1(account));
    } else {
        QJsonObject object;
        for (auto it = pins.cbegin(); it != pins.cend(); ++it) {
            object.insert(it.key(), it.value());
        }
        outcome = KeychainStore::save(service(), QString::fromLatin1(account),
                                      QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    remember(pins);
    return outcome;
}

Result<void> pin(const QString& host, const QString& fingerprint)
{
    const QString key = SubsonicHostPolicy::hostKey(host);
    if (key.isEmpty() || fingerprint.isEmpty()) {
        return {};
    }
    QMap<QString, QString> pins = loadAll();
    pins.insert(key, fingerprint.toLower());
    return persist(pins);
}

void resetForTesting()
{
    Cache& state = cache();
    const std::lock_guard guard(state.lock);
    state.cacheLoaded = false;
    state.cachedPins.clear();
}

} // namespace larkspin::SubsonicTrustStore
