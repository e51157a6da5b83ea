/*
 * Keeps playlists as one JSON file each in a cache folder and reads them back. Saving works out
 * the file names it wants, sweeps away the other cache files, then writes every list; loading
 * walks the same folder with the same name test and keeps the first list each file decodes to.
 * Decoding tries the shared Playlist reader first and falls back to the strict reader of this
 * cache's own record, so encode and cachedPlaylist must agree on their keys.
 */
#include "library/LibraryStore.h"

#include "core/Normalizer.h"
#include "core/StoredDocument.h"
#include "core/json/ObjectReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace larkspin {

namespace {

// Both loading and the sweep in savePlaylists use this test, so a file that can be loaded is also
// one that can be swept. The suffix is compared in lower case: "a.JSON" counts.
bool isCacheFileName(const QString& name)
{
    return QFileInfo(name).suffix().toLower() == QLatin1String("json")
        && name != QLatin1String(LibraryStore::importSourceName);
}

// Hidden and system entries are asked for too, so that names starting with a dot are seen by the
// sweep. A folder that does not exist gives an empty list.
QStringList listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Unsorted);
}

// The record this cache writes, read strictly: the fallback for files whose
// known keys the lenient playlist reader refuses.
std::optional<Playlist> cachedPlaylist(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    JsonRead::ObjectReader r(object, QStringLiteral("cached playlist"));
    Playlist p;
    p.id = r.requiredText("playlistId");
    p.title = r.requiredText("title");
    p.thumbnailURL = r.requiredText("thumbnailUrl");
    p.fetchedAt = r.requiredNumber("fetchedAt");
    const std::optional<QJsonArray> items = r.optionalArray("items");
    // An empty array is a valid playlist without tracks; only a missing one refuses the record.
    if (!items) {
        r.failWith("items", QStringLiteral("is missing"));
    }
    if (!r.ok()) {
        return std::nullopt;
    }
    // One bad item refuses the whole playlist, so a damaged record never comes back as a shorter
    // list.
    for (const QJsonValue& element : *items) {
        if (!element.isObject()) {
            return std::nullopt;
        }
        const QJsonObject itemObject = element.toObject();
        JsonRead::ObjectReader item(itemObject, QStringLiteral("cached item"));
        Track t;
        // The record holds a single ID per item, so both of the track's ID fields are filled from
        // it.
        t.id = t.videoID = item.requiredText("videoId");
        t.title = item.requiredText("title");
        t.thumbnailURL = item.requiredText("thumbnailUrl");
        t.artist = item.optionalText("artist").value_or(QString());
        t.artworkURL = item.optionalText("artworkUrl").value_or(QString());
        if (!item.ok()) {
            return std::nullopt;
        }
        p.items.append(std::move(t));
    }
    return p;
}

// All or nothing: the first record that fails discards the ones already read.
std::optional<QList<Playlist>> cachedPlaylists(const QJsonArray& array)
{
    QList<Playlist> out;
    for (const QJsonValue& value : array) {
        std::optional<Playlist> p = cachedPlaylist(value);
        if (!p) {
            return std::nullopt;
        }
        out.append(std::move(*p));
    }
    return out;
}

} // namespace

LibraryStore::LibraryStore(const QString& cacheDir) : folder_(QDir(cacheDir).filePath(QString::fromLatin1(folderName))) {}

QString LibraryStore::fileNameFor(const QString& playlistID)
{
    // The pattern needs at least one character, so an empty ID is hashed as well. "PL_a-1" gives
    // "playlist_PL_a-1.json", while "a/b" has its stem replaced by the hash.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QString stem = plain.match(playlistID).hasMatch() ? playlistID : Normalizer::stableHash(playlistID);
    return QStringLiteral("playlist_%1.json").arg(stem);
}

QList<Playlist> LibraryStore::decodePlaylists(const QByteArray& bytes, double nowSeconds)
{
    const Result<QJsonDocument> parsed = JsonRead::parseStoredDocument(bytes);
    if (!parsed) {
        return {};
    }
    const QJsonDocument& document = *parsed;
    if (document.isArray()) {
        // The two readers are never mixed within one array. When the shared reader refuses one
        // element, its partial result is dropped and the strict reader starts again from the
        // first.
        QList<Playlist> shared;
        bool allRead = true;
        for (const QJsonValue& value : document.array()) {
            Result<Playlist> p = value.isObject() ? Playlist::fromJson(value.toObject(), nowSeconds)
                                                  : tl::unexpected(Error{});
            if (!p) {
                allRead = false;
                break;
            }
            shared.append(std::move(*p));
        }
        if (allRead) {
            return shared;
        }
        return cachedPlaylists(document.array()).value_or(QList<Playlist>());
    }
    if (!document.isObject()) {
        return {};
    }
    const QJsonObject object = document.object();
    if (Result<Playlist> p = Playlist::fromJson(object, nowSeconds)) {
        return {std::move(*p)};
    }
    if (std::optional<Playlist> p = cachedPlaylist(object)) {
        return {std::move(*p)};
    }
    // A map of lists: only those under "playlists" count, and every value must be a list.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isArray()) {
            return {};
        }
    }
    QList<Playlist> out;
    // Lists under other keys are read too, though not kept: with a good list under "playlists" and
    // a malformed one under another key, the answer is empty.
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<QList<Playlist>> lists = cachedPlaylists(it.value().toArray());
        if (!lists) {
            return {};
        }
        if (it.key() == QLatin1String("playlists")) {
            out = std::move(*lists);
        }
    }
    return out;
}

QByteArray LibraryStore::encode(const Playlist& playlist)
{
    QJsonArray items;
    for (const Track& t : playlist.items) {
        items.append(QJsonObject{
            {QStringLiteral("videoId"), t.videoID},
            {QStringLiteral("title"), t.title},
            {QStringLiteral("thumbnailUrl"), t.thumbnailURL},
            {QStringLiteral("artist"), t.artist},
            {QStringLiteral("artworkUrl"), t.artworkURL},
        });
    }
    // JSON has no NaN or infinity, and Qt would write null for them, which is not the number
    // cachedPlaylist requires. Zero is stored instead.
    const QJsonObject object{
        {QStringLiteral("playlistId"), playlist.id},
        {QStringLiteral("title"), playlist.title},
        {QStringLiteral("thumbnailUrl"), playlist.thumbnailURL},
        {QStringLiteral("fetchedAt"), std::isfinite(playlist.fetchedAt) ? playlist.fetchedAt : 0.0},
        {QStringLiteral("items"), items},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QList<Playlist> LibraryStore::loadCachedPlaylists(double nowSeconds) const
{
    QList<Playlist> out;
    const QDir dir(folder_);
    for (const QString& name : listing(folder_)) {
        if (!isCacheFileName(name)) {
            continue;
        }
        const Result<QByteArray> bytes = StoredDocument::read(dir.filePath(name), maxFileBytes);
        if (!bytes) {
            continue;
        }
        QList<Playlist> lists = decodePlaylists(*bytes, nowSeconds);
        // A file that decodes to several lists contributes only its first, and one that decodes to
        // none is passed over.
        if (!lists.isEmpty()) {
            out.append(std::move(lists.first()));
        }
    }
    return out;
}

void LibraryStore::savePlaylists(const QList<Playlist>& playlists) const
{
    // Names are compared, not IDs, because the folder only knows names. Two lists with the same ID
    // share one file, and the later one is what remains.
    QSet<QString> wanted;
    for (const Playlist& p : playlists) {
        wanted.insert(fileNameFor(p.id));
    }
    const QDir dir(folder_);
    // With no playlists given, nothing is wanted and every cache file goes.
    for (const QString& name : listing(folder_)) {
        if (isCacheFileName(name) && !wanted.contains(name)) {
            // A link goes as a link; a folder of that name is not ours to empty.
            QFile::remove(dir.filePath(name));
        }
    }
    // A failed write is ignored and the loop goes on, so one list cannot keep the others from
    // being stored.
    for (const Playlist& p : playlists) {
        (void)StoredDocument::write(dir.filePath(fileNameFor(p.id)), encode(p));
    }
}

void LibraryStore::clearCachedPlaylists() const
{
    // The link test comes first because isDir() follows links: a link to a folder would otherwise
    // reach removeRecursively(), which would empty the folder it points to. A dangling link is
    // caught here too, although exists() is false for it.
    const QFileInfo info(folder_);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        QFile::remove(folder_);
        return;
    }
    if (info.exists()) {
        QDir(folder_).removeRecursively();
    }
}

} // namespace larkspin
