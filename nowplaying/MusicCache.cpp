/*
 * Turns a Music track record into compact JSON and back. Encoding goes from the fields to an
 * object to bytes; decoding retraces that path and gives up on the whole record at the first field
 * of the wrong kind. Reading the stored file adds one repair on top of decoding, for artwork
 * addresses that point at local files.
 */
#include "nowplaying/MusicCache.h"

#include "core/json/JsonRead.h"
#include "sources/music/MusicArtworkFile.h"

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
    // With no ID the key is omitted rather than written as null, though fromJson() reads both as
    // no ID.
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
    // A missing key reads as an undefined value, which is not a string, so it fails like a wrong
    // kind does; an empty string passes.
    for (const auto& [key, field] : {std::pair{"title", &cache.title}, std::pair{"artist", &cache.artist},
                                     std::pair{"album", &cache.album}, std::pair{"artURL", &cache.artURL}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString()) {
            return std::nullopt;
        }
        *field = value.toString();
    }
    // An integer field: a fraction, or a value beyond what a double holds
    // exactly (1e300 included), is not one. Checked before any conversion.
    const Result<std::optional<qint64>> updated = JsonRead::int64(object, u"updated");
    // The result and the optional inside it are tested before the value is read. Both bounds are
    // inclusive: 9000000000000000 is accepted, one more is refused.
    if (!updated || !*updated || **updated > 9'000'000'000'000'000 || **updated < -9'000'000'000'000'000) {
        return std::nullopt;
    }
    cache.updated = **updated;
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
    const Result<QJsonDocument> document = JsonRead::parseStoredDocument(bytes);
    if (!document || !document->isObject()) {
        return std::nullopt;
    }
    return fromJson(document->object());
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
        // Only a well-formed local address is tested against the disk. When its file is unusable
        // just the artwork goes, and title, artist and album stay; web addresses pass through
        // untouched.
        if (url.isValid() && url.isLocalFile() && !MusicArtworkFile::isUsable(url.toLocalFile())) {
            cache->artURL.clear();
        }
    }
    return cache;
}

} // namespace larkspin
