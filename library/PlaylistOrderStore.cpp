#include "library/PlaylistOrderStore.h"

#include "core/StoredDocument.h"
#include "logging/LogService.h"
#include "settings/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace larkspin {

namespace PlaylistOrderPolicy {

Playlist apply(const Playlist& playlist, const QStringList& order)
{
    if (order.isEmpty()) {
        return playlist;
    }
    QHash<QString, qsizetype> position;
    position.reserve(order.size());
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (!position.contains(order[i])) {
            position.insert(order[i], i);
        }
    }
    QList<std::pair<qsizetype, const Track*>> listed;
    QList<const Track*> unlisted;
    for (const Track& track : playlist.items) {
        const auto at = position.constFind(track.id);
        if (at != position.constEnd()) {
            listed.append({*at, &track});
        } else {
            unlisted.append(&track);
        }
    }
    if (listed.isEmpty()) {
        return playlist;
    }
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Playlist out = playlist;
    out.items.clear();
    out.items.reserve(playlist.items.size());
    for (const auto& [rank, track] : listed) {
        out.items.append(*track);
    }
    for (const Track* track : unlisted) {
        out.items.append(*track);
    }
    return out;
}

std::optional<QHash<QString, QStringList>> decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    QHash<QString, QStringList> orders;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isArray()) {
            return std::nullopt;
        }
        QStringList ids;
        for (const QJsonValue& id : it.value().toArray()) {
            if (!id.isString()) {
                return std::nullopt;
            }
            ids.append(id.toString());
        }
        orders.insert(it.key(), ids);
    }
    return orders;
}

QByteArray encode(const QHash<QString, QStringList>& orders)
{
    QJsonObject object;
    for (auto it = orders.begin(); it != orders.end(); ++it) {
        object.insert(it.key(), QJsonArray::fromStringList(it.value()));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace PlaylistOrderPolicy

PlaylistOrderStore::PlaylistOrderStore(const QString& supportDir, Clock& clock, Log log)
    : path_(QDir(supportDir).filePath(QString::fromLatin1(fileName)))
{
    using Orders = QHash<QString, QStringList>;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC);
    Result<Orders> loaded = StoredDocument::load<Orders>(
        path_, maxFileBytes, at, std::function<std::optional<Orders>(const QByteArray&)>(&PlaylistOrderPolicy::decode));
    if (loaded) {
        orders_ = std::move(*loaded);
    } else if (loaded.error().code != QLatin1String("not_found")) {
        const QString message = QStringLiteral("playlist order file unreadable: %1").arg(loaded.error().message);
        log ? log(message, QStringLiteral("playlists")) : LogService::shared().log(message, QStringLiteral("playlists"));
    }
}

Playlist PlaylistOrderStore::apply(const Playlist& playlist, const QString& key) const
{
    return PlaylistOrderPolicy::apply(playlist, orders_.value(key));
}

void PlaylistOrderStore::setOrder(const QStringList& trackIDs, const QString& key)
{
    orders_.insert(key, trackIDs);
    queue_.async([path = path_, bytes = PlaylistOrderPolicy::encode(orders_)] {
        // A failed write keeps the order in memory; the next one writes the whole table.
        (void)SettingsFile::writeFile(path, bytes);
    });
}

} // namespace larkspin
