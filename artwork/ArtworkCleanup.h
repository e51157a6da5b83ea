#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The artwork cache's clean-up: everything older than the age limit goes,
// then the oldest songs until the rest fits the size budget. An image and
// its record share a key and go together.
namespace larkspin::ArtworkCleanup {

struct CacheFile {
    QString path;
    QString fileName;
    qint64 size = 0;
    double time = 0; // seconds since 1970: a record's fetchedAt, else the file's modification
};

struct CacheItem {
    QString key;
    double fetchedAt = 0;
    std::optional<QString> metaPath;
    std::optional<QString> imagePath;
    qint64 size = 0;
};

// Files other than .json, .jpg and .jpeg are not part of the cache.
QList<CacheItem> gather(const QList<CacheFile>& files);
// The files to delete, image before record, in deletion order.
QStringList plan(QList<CacheItem> items, double now, double maxAge, qint64 maxBytes);

// Lists both folders (hidden files and links skipped; a missing folder is
// empty), then deletes what plan() names. Runs off the main thread.
void run(const QString& artDir, const QString& metaDir, double now, double maxAge, qint64 maxBytes);

} // namespace larkspin::ArtworkCleanup
