#pragma once

#include "core/async/SerialQueue.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace larkspin {

// Which catalogue song a title and artist resolved to, kept across launches
// in "music_catalog_cache.json": one JSON object from key to {"id",
// "updated"}. Loaded and saved on a queue of its own; lookups and inserts
// are made on the main thread and answer from memory.
class MusicCatalogCache : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString id;
        qint64 updated = 0; // milliseconds since 1970; read back, never consulted
        bool operator==(const Entry&) const = default;
    };
    using Entries = QHash<QString, Entry>;

    static constexpr const char* fileName = "music_catalog_cache.json";

    // The file lives in `folder`, made when the first save needs it.
    explicit MusicCatalogCache(QString folder, QObject* parent = nullptr);
    ~MusicCatalogCache() override;

    // Reads the file off the main thread; what was inserted meanwhile wins
    // over what it held.
    void load();
    bool isLoaded() const { return loaded_; }

    // The stableHash of lower title + "|" + lower artist (empty without one).
    static QString keyFor(const QString& title, const std::optional<QString>& artist);

    std::optional<Entry> lookup(const QString& key) const;
    // Remembers and saves; saves run in order and coalesce, so an older copy
    // never replaces a newer one on disk.
    void insert(const QString& key, Entry entry);
    const Entries& entries() const { return entries_; }
    QString filePath() const;

    // The file's reader and writer. A member without both keys, or of the
    // wrong kind, refuses the whole document.
    static std::optional<Entries> decode(const QByteArray& bytes);
    static QByteArray encode(const Entries& entries);

    // Blocks until the load and every save asked for so far have run (tests,
    // quitting).
    void waitForIdle();

signals:
    void loaded();

private:
    void finishLoad(Entries found);
    void scheduleSave();

    QString folder_;
    Entries entries_;
    bool loadStarted_ = false;
    bool loaded_ = false;
    bool saveScheduled_ = false;
    SerialQueue queue_{QStringLiteral("Larkspin.musicCatalogCache")};
};

} // namespace larkspin
