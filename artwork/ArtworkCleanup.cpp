/*
 * Works in three steps: list() reads the folders, gather() joins files with the same base name
 * into one item, and plan() picks the paths to delete. gather() and plan() work on plain values
 * and touch no disk, so the choice can be tested without files; run() chains them and does the
 * deleting.
 */
#include "artwork/ArtworkCleanup.h"

#include "artwork/ArtworkCacheEntry.h"
#include "core/StoredDocument.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace larkspin::ArtworkCleanup {

namespace {

constexpr qint64 kMaxRecordBytes = 64 * 1024;

QList<CacheFile> list(const QString& folder, double now)
{
    QList<CacheFile> files;
    const QDir dir(folder);
    const auto infos = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : infos) {
        CacheFile file;
        file.path = info.absoluteFilePath();
        file.fileName = info.fileName();
        file.size = info.size();
        const QDateTime modified = info.lastModified();
        // A file without a usable modification time counts as new, so it is not deleted for its
        // age.
        file.time = modified.isValid() ? double(modified.toMSecsSinceEpoch()) / 1000.0 : now;
        if (info.suffix().toLower() == QLatin1String("json")) {
            if (const Result<QByteArray> bytes = StoredDocument::read(file.path, kMaxRecordBytes)) {
                if (const auto entry = ArtworkCacheEntry::fromBytes(*bytes)) {
                    // A record that cannot be read or parsed keeps its modification time, so it
                    // still ages out.
                    file.time = entry->fetchedAt;
                }
            }
        }
        files << file;
    }
    return files;
}

} // namespace

QList<CacheItem> gather(const QList<CacheFile>& files)
{
    QHash<QString, qsizetype> indexByKey;
    QList<CacheItem> items;
    for (const CacheFile& file : files) {
        // The last dot splits the name: "a.b.jpg" has the key "a.b" and pairs with "a.b.json".
        const qsizetype dot = file.fileName.lastIndexOf(QLatin1Char('.'));
        if (dot < 0) {
            continue;
        }
        const QString extension = file.fileName.mid(dot + 1).toLower();
        const bool record = extension == QLatin1String("json");
        const bool image = extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");
        if (!record && !image) {
            continue;
        }
        const QString key = file.fileName.left(dot);
        auto found = indexByKey.constFind(key);
        if (found == indexByKey.constEnd()) {
            // Stores an index rather than a pointer, because the list may move its items as it
            // grows.
            found = indexByKey.insert(key, items.size());
            items << CacheItem{key, file.time, std::nullopt, std::nullopt, 0};
        }
        CacheItem& item = items[*found];
        // The older time counts for the pair: an image from 900 and a record from 1000 give 900.
        item.fetchedAt = std::min(item.fetchedAt, file.time);
        (record ? item.metaPath : item.imagePath) = file.path;
        item.size += std::max<qint64>(0, file.size);
    }
    return items;
}

QStringList plan(QList<CacheItem> items, double now, double maxAge, qint64 maxBytes)
{
    QStringList doomed;
    const auto remove = [&doomed](const CacheItem& item) {
        if (item.imagePath) {
            doomed << *item.imagePath;
        }
        if (item.metaPath) {
            doomed << *item.metaPath;
        }
    };
    const double cutoff = now - maxAge;
    QList<CacheItem> remaining;
    qint64 total = 0;
    for (const CacheItem& item : items) {
        // With now 1000 and maxAge 100 the cutoff is 900: an item from 899 goes, one from exactly
        // 900 stays.
        if (item.fetchedAt < cutoff) {
            remove(item);
        } else {
            remaining << item;
            total += item.size;
        }
    }
    // Only items that survived the age limit count towards the budget.
    if (total <= maxBytes) {
        return doomed;
    }
    std::sort(remaining.begin(), remaining.end(),
              [](const CacheItem& a, const CacheItem& b) { return a.fetchedAt < b.fetchedAt; });
    for (const CacheItem& item : remaining) {
        // Stops as soon as the rest fits. With sizes 40, 50 and 30, oldest first, and a budget of
        // 100, the total of 120 drops to 80 after the first item, and the other two stay.
        if (total <= maxBytes) {
            break;
        }
        remove(item);
        total -= item.size;
    }
    return doomed;
}

void run(const QString& artDir, const QString& metaDir, double now, double maxAge, qint64 maxBytes)
{
    QList<CacheFile> files = list(artDir, now);
    files += list(metaDir, now);
    for (const QString& path : plan(gather(files), now, maxAge, maxBytes)) {
        // Listed without links; remove() deletes the entry itself, never a target.
        QFile::remove(path);
    }
}

} // namespace larkspin::ArtworkCleanup
