#pragma once

#include "core/async/SerialQueue.h"

#include <QByteArray>
#include <QDateTime>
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
    // Some 130,000 songs (a member is some 60 bytes), far above any real
    // library; reading takes about twelve times the file's size at its
    // peak, so a damaged or hostile file cannot take the memory. A larger
    // file is set aside unread, and the cache starts again.
    static constexpr qint64 maxFileBytes = 8LL * 1024 * 1024;

    // The file lives in `folder`, made when the first save needs it.
    explicit MusicCatalogCache(QString folder, QObject* parent = nullptr);
    ~MusicCatalogCache() override;

    // Reads the file off the main thread; what was inserted meanwhile wins
    // over what it held, and the file then holds both. A file that does not
    // decode is set aside under the name `at` gives (StoredDocument).
    void load(const QDateTime& at);
    bool isLoaded() const { return loaded_; }

    // The stableHash of lower title + "|" + lower artist (empty without one).
    static QString keyFor(const QString& title, const std::optional<QString>& artist);

    std::optional<Entry> lookup(const QString& key) const;
    // Remembers and saves. Saves coalesce: at most one write at a time, of
    // the whole dictionary as it stands when the write before it has ended
    // (and at the end of the turn of the first insert), written in order on
    // the queue, so an older copy never replaces a newer one on disk. Until
    // the load has finished, the save waits for it.
    void insert(const QString& key, Entry entry);
    const Entries& entries() const { return entries_; }
    QString filePath() const;

    // The file's reader and writer. A member without both keys, or of the
    // wrong kind, refuses the whole document.
    static std::optional<Entries> decode(const QByteArray& bytes);
    static QByteArray encode(const Entries& entries);

    // Blocks until the load and every save asked for so far have run (tests,
    // quitting). The load's entries reach memory on a later turn.
    void waitForIdle();

signals:
    void loaded();

private:
    void finishLoad(Entries found);
    // The entries changed: a save at the end of this turn, or after the
    // write that runs now.
    void markDirty();
    void saveIfIdle();
    void handToQueue();

    QString folder_;
    Entries entries_;
    bool loadStarted_ = false;
    bool loaded_ = false;
    // Changed since the last copy handed to the queue.
    bool dirty_ = false;
    bool turnScheduled_ = false;
    // Writes handed over whose end the main thread has not heard of yet.
    int writesInFlight_ = 0;
    SerialQueue queue_{QStringLiteral("Larkspin.musicCatalogCache")};
};

} // namespace larkspin
