#include "sources/music/MusicCatalogCache.h"

#include "core/Normalizer.h"
#include "core/StoredDocument.h"
#include "core/json/JsonRead.h"
#include "settings/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

namespace larkspin {

namespace {

// Far above any real library (a line per resolved song), small enough that a
// damaged or hostile file cannot take the memory.
constexpr qint64 maxFileBytes = 32 * 1024 * 1024;

} // namespace

MusicCatalogCache::MusicCatalogCache(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

// The queue, declared last, goes first: the load and every save finish while
// the object still stands, and a posted load result dies with it.
MusicCatalogCache::~MusicCatalogCache() = default;

QString MusicCatalogCache::filePath() const { return QDir(folder_).filePath(QString::fromLatin1(fileName)); }

QString MusicCatalogCache::keyFor(const QString& title, const std::optional<QString>& artist)
{
    return Normalizer::stableHash(title.toLower() + QLatin1Char('|') + artist.value_or(QString()).toLower());
}

std::optional<MusicCatalogCache::Entry> MusicCatalogCache::lookup(const QString& key) const
{
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void MusicCatalogCache::load()
{
    if (loadStarted_) {
        return;
    }
    loadStarted_ = true;
    queue_.async([this, path = filePath()] {
        const QDateTime at = QDateTime::currentDateTimeUtc();
        Result<Entries> read = StoredDocument::load<Entries>(
            path, maxFileBytes, at, std::function<std::optional<Entries>(const QByteArray&)>(&MusicCatalogCache::decode));
        Entries found = read ? std::move(*read) : Entries{};
        QMetaObject::invokeMethod(
            this, [this, found = std::move(found)]() mutable { finishLoad(std::move(found)); }, Qt::QueuedConnection);
    });
}

void MusicCatalogCache::finishLoad(Entries found)
{
    // What was resolved while the file was read is newer than the file.
    const bool insertedMeanwhile = !entries_.isEmpty();
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        found.insert(it.key(), it.value());
    }
    entries_ = std::move(found);
    loaded_ = true;
    if (insertedMeanwhile) {
        scheduleSave();
    }
    emit loaded();
}

void MusicCatalogCache::insert(const QString& key, Entry entry)
{
    entries_.insert(key, std::move(entry));
    // Until the file is read, a save would write the new entries alone.
    if (loaded_ || !loadStarted_) {
        scheduleSave();
    }
}

void MusicCatalogCache::scheduleSave()
{
    if (saveScheduled_) {
        return;
    }
    saveScheduled_ = true;
    // One copy per turn of the event loop, however many inserts it saw; the
    // queue writes the copies in the order they were taken.
    QMetaObject::invokeMethod(
        this,
        [this] {
            saveScheduled_ = false;
            queue_.async([path = filePath(), bytes = encode(entries_)] {
                // A failed write keeps the entries in memory; the next save writes them all.
                (void)SettingsFile::writeFile(path, bytes);
            });
        },
        Qt::QueuedConnection);
}

void MusicCatalogCache::waitForIdle() { queue_.waitForIdle(); }

std::optional<MusicCatalogCache::Entries> MusicCatalogCache::decode(const QByteArray& bytes)
{
    const Result<QJsonObject> top = JsonRead::parseObject(bytes);
    if (!top) {
        return std::nullopt;
    }
    Entries out;
    out.reserve(top->size());
    for (auto it = top->constBegin(); it != top->constEnd(); ++it) {
        const Result<std::optional<QJsonObject>> member = JsonRead::object(it.value());
        if (!member || !*member) {
            return std::nullopt;
        }
        const Result<std::optional<QString>> id = JsonRead::text(**member, u"id");
        const Result<std::optional<qint64>> updated = JsonRead::int64(**member, u"updated");
        if (!id || !*id || !updated || !*updated) {
            return std::nullopt;
        }
        out.insert(it.key(), Entry{**id, **updated});
    }
    return out;
}

QByteArray MusicCatalogCache::encode(const Entries& entries)
{
    QJsonObject object;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        object.insert(it.key(), QJsonObject{{QStringLiteral("id"), it.value().id},
                                            {QStringLiteral("updated"), it.value().updated}});
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace larkspin
