/*
 * Lays a saved track order over a playlist and keeps the table of orders in memory and on disk.
 * The constructor loads the file through decode() into orders_; from then on apply() reads that
 * table, while setOrder() changes it and hands an encoded snapshot to the queue for writing. A new
 * order therefore counts at once, before it has reached the disk.
 */
#include "library/PlaylistOrderStore.h"

#include "core/StoredDocument.h"
#include "core/json/JsonRead.h"
#include "logging/LogService.h"
#include "core/DocumentSaver.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace larkspin {

namespace PlaylistOrderPolicy {

Playlist apply(const Playlist& playlist, const QStringList& order)
{
    if (order.isEmpty()) {
        return playlist;
    }
    // Walked from the back, so a repeated id ends at its first place with
    // one look-up per id.
    QHash<QString, qsizetype> position;
    position.reserve(order.size());
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        position.insert(order[i], i);
    }
    // The listed tracks by their place, in one counting pass: places lie in
    // [0, order.size()), and tracks sharing a place keep the playlist's order.
    std::vector<qsizetype> rank(size_t(playlist.items.size()), -1);
    // One longer than order: a track at place r is counted in start[r + 1], so the running sum
    // below turns start[r] into the first slot of place r. For order [c, a, c] and items [a, b,
    // c], position holds c at 0 and a at 1, start becomes [0, 1, 2, 2], and the result is c, a, b.
    std::vector<qsizetype> start(size_t(order.size()) + 1, 0);
    qsizetype listedCount = 0;
    for (qsizetype i = 0; i < playlist.items.size(); ++i) {
        const auto at = position.constFind(playlist.items[i].id);
        if (at != position.constEnd()) {
            rank[size_t(i)] = *at;
            ++start[size_t(*at) + 1];
            ++listedCount;
        }
    }
    if (listedCount == 0) {
        return playlist;
    }
    for (size_t r = 1; r < start.size(); ++r) {
        start[r] += start[r - 1];
    }
    std::vector<const Track*> placed(size_t(playlist.items.size()), nullptr);
    qsizetype nextUnlisted = listedCount;
    for (qsizetype i = 0; i < playlist.items.size(); ++i) {
        const qsizetype r = rank[size_t(i)];
        // Taking a slot moves start[r] on by one, so the next track of the same place lands right
        // behind it.
        const qsizetype slot = r >= 0 ? start[size_t(r)]++ : nextUnlisted++;
        placed[size_t(slot)] = &playlist.items[i];
    }
    Playlist out;
    // Copied field by field, so a new field of Playlist has to be added here or it is lost
    // whenever an order applies.
    out.id = playlist.id;
    out.title = playlist.title;
    out.thumbnailURL = playlist.thumbnailURL;
    out.fetchedAt = playlist.fetchedAt;
    out.items.reserve(playlist.items.size());
    // Listed tracks fill the first listedCount slots and the others the rest, so no entry of
    // placed is still null here.
    for (const Track* track : placed) {
        out.items.append(*track);
    }
    return out;
}

std::optional<QHash<QString, QStringList>> decode(const QByteArray& bytes)
{
    const Result<QJsonDocument> document = JsonRead::parseStoredDocument(bytes);
    if (!document || !document->isObject()) {
        return std::nullopt;
    }
    QHash<QString, QStringList> orders;
    const QJsonObject object = document->object();
    // Every key holds an array of texts; a null anywhere refuses the whole
    // file like any other kind.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const Result<std::optional<QJsonArray>> array = JsonRead::array(it.value());
        if (!array || !*array) {
            return std::nullopt;
        }
        QStringList ids;
        for (const QJsonValue& element : **array) {
            const Result<std::optional<QString>> id = JsonRead::text(element);
            if (!id || !*id) {
                return std::nullopt;
            }
            ids.append(**id);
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

PlaylistOrderStore::PlaylistOrderStore(const QString& supportDir, Clock& clock, Log log, DocumentFiles* files)
    : path_(QDir(supportDir).filePath(QString::fromLatin1(fileName)))
{
    if (!log) {
        log = [](const QString& message, const QString& category) { LogService::shared().log(message, category); };
    }
    saver_ = std::make_shared<DocumentSaver>(
        path_, nullptr, [log](const QString& line, bool) { log(line, QStringLiteral("playlists")); },
        StoredDocument::WriteOptions{.files = files});
    using Orders = QHash<QString, QStringList>;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC);
    Result<Orders> loaded = StoredDocument::load<Orders>(
        path_, maxFileBytes, at, std::function<std::optional<Orders>(const QByteArray&)>(&PlaylistOrderPolicy::decode));
    // A missing file is normal on a first start and stays silent. Any other failure is logged, and
    // the table starts empty.
    if (loaded) {
        orders_ = std::move(*loaded);
    } else if (loaded.error().code != QLatin1String("not_found")) {
        const QString message = QStringLiteral("playlist order file unreadable: %1").arg(loaded.error().message);
        log(message, QStringLiteral("playlists"));
    }
}

Playlist PlaylistOrderStore::apply(const Playlist& playlist, const QString& key) const
{
    // An unknown key gives an empty order, which leaves the playlist as it is.
    return PlaylistOrderPolicy::apply(playlist, orders_.value(key));
}

void PlaylistOrderStore::setOrder(const QStringList& trackIDs, const QString& key)
{
    orders_.insert(key, trackIDs);
    // Encoded here, before the task is queued, so the queue does not read orders_ while the main
    // thread changes it. The task holds its own share of the saver, which keeps it alive until the
    // write is done.
    queue_.async([saver = saver_, bytes = PlaylistOrderPolicy::encode(orders_)] {
        // A failed write keeps the order in memory; the next one writes the whole table.
        (void)saver->save(bytes);
    });
}

} // namespace larkspin
