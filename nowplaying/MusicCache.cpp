#include "nowplaying/MusicCache.h"

#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QUrl>

namespace larkspin {

QJsonObject MusicCache::toJson() const
{
    QJsonObject object{
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("album"), album},
        {QStringLiteral("artURL"), artURL},
        {QStringLiteral("updated"), updated},
    };
    if (persistentID) {
        object.insert(QStringLiteral("persistentID"), *persistentID);
    }
    return object;
}

QByteArray MusicCache::encode() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<MusicCache> MusicCache::fromJson(const QJsonObject& object)
{
    MusicCache cache;
    for (const auto& [key, field] : {std::pair{"title", &cache.title}, std::pair{"artist", &cache.artist},
                                     std::pair{"album", &cache.album}, std::pair{"artURL", &cache.artURL}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString()) {
            return std::nullopt;
        }
        *field = value.toString();
    }
    const QJsonValue updated = object.value(QStringLiteral("updated"));
    if (!updated.isDouble()) {
        return std::nullopt;
    }
    const double number = updated.toDouble();
    // An integer field: a fraction or a value beyond what a double holds
    // exactly is not one.
    if (number != static_cast<double>(static_cast<qint64>(number)) || number > 9.0e15 || number < -9.0e15) {
        return std::nullopt;
    }
    cache.updated = static_cast<qint64>(number);
    const QJsonValue persistentID = object.value(QStringLiteral("persistentID"));
    if (persistentID.isString()) {
        cache.persistentID = persistentID.toString();
    } else if (!persistentID.isUndefined() && !persistentID.isNull()) {
        return std::nullopt;
    }
    return cache;
}

std::optional<MusicCache> MusicCache::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return fromJson(document.object());
}

std::optional<MusicCache> MusicCache::fromStoredBytes(const QByteArray& bytes)
{
    std::optional<MusicCache> cache = decode(bytes);
    if (!cache) {
        return std::nullopt;
    }
    const QString trimmed = cache->artURL.trimmed();
    if (trimmed.startsWith(QLatin1String("file://"))) {
        const QUrl url(trimmed, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !isUsableArtworkFile(url.toLocalFile())) {
            cache->artURL.clear();
        }
    }
    return cache;
}

bool MusicCache::isUsableArtworkFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile() || info.size() < 1025) {
        return false;
    }
    QImageReader reader(path);
    return reader.canRead() && !reader.read().isNull();
}

} // namespace larkspin
