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

QCoro::Task<Result<void>> restore()
{
    {
        Cache& state = cache();
        const std::lock_guard guard(state.lock);
        if (state.cacheLoaded) {
            co_return Result<void>{};
        }
    }
    const Result<std::optional<QString>> stored = co_await KeychainStore::run(
        [service = service()] { return KeychainStore::load(service, QString::fromLatin1(account)); });
    if (!stored) {
        co_return tl::unexpected(stored.error());
    }
    Cache& state = cache();
    const std::lock_guard guard(state.lock);
    if (!state.cacheLoaded) {
        // Unless a pin landed meanwhile: it is newer.
        state.cacheLoaded = true;
        state.cachedPins = stored->has_value() ? decode(**stored) : QMap<QString, QString>{};
    }
    co_return Result<void>{};
}

QMap<QString, QString> loadAll()
{
    Cache& state = cache();
    const std::lock_guard guard(state.lock);
    return state.cachedPins;
}

QCoro::Task<Result<void>> persist(QMap<QString, QString> pins)
{
    remember(pins);
    if (pins.isEmpty()) {
        co_return co_await KeychainStore::run(
            [service = service()] { return KeychainStore::remove(service, QString::fromLatin1(account)); });
    }
    QJsonObject object;
    for (auto it = pins.cbegin(); it != pins.cend(); ++it) {
        object.insert(it.key(), it.value());
    }
    co_return co_await KeychainStore::run(
        [service = service(), packed = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))] {
            return KeychainStore::save(service, QString::fromLatin1(account), packed);
        });
}

QCoro::Task<Result<void>> pin(QString host, QString fingerprint)
{
    const QString key = SubsonicHostPolicy::hostKey(host);
    if (key.isEmpty() || fingerprint.isEmpty()) {
        co_return Result<void>{};
    }
    QMap<QString, QString> pins = loadAll();
    pins.insert(key, fingerprint.toLower());
    co_return co_await persist(std::move(pins));
}

void resetForTesting()
{
    Cache& state = cache();
    const std::lock_guard guard(state.lock);
    state.cacheLoaded = false;
    state.cachedPins.clear();
}

} // namespace larkspin::SubsonicTrustStore
