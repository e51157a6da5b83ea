#include "sources/music/MusicCatalogCache.h"

#include "core/Normalizer.h"
#include "core/StoredDocument.h"
#include "core/async/NextTurn.h"
#include "core/json/JsonRead.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringView>

namespace larkspin {

namespace {

// `text` as a JSON string.
void appendQuoted(QString& out, QStringView text)
{
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
}

} // namespace

MusicCatalogCache::MusicCatalogCache(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

// The queue, declared last, goes first: the load and every save finish while
// the object still stands, and the answers they post die with it. A change
// not handed over yet is still written.
MusicCatalogCache::~MusicCatalogCache()
{
    if (dirty_) {
        handToQueue();
    }
}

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

void MusicCatalogCache::load(const QDateTime& at)
{
    if (loadStarted_) {
        return;
    }
    loadStarted_ = true;
    queue_.async([this, path = filePath(), at] {
        Result<Entries> read = StoredDocument::load<Entries>(
            path, maxFileBytes, at, std::function<std::optional<Entries>(const QByteArray&)>(&MusicCatalogCache::decode));
        // Missing, unreadable or refused (and then set aside): an empty cache,
        // which nobody is told about.
        Entries found = read ? std::move(*read) : Entries{};
        onNextTurn(this, [this, found = std::move(found)]() mutable { finishLoad(std::move(found)); });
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
        markDirty();
    }
    emit loaded();
}

void MusicCatalogCache::insert(const QString& key, Entry entry)
{
    entries_.insert(key, std::move(entry));
    // Until the file is read, a save would write the new entries alone.
    if (loaded_ || !loadStarted_) {
        markDirty();
    }
}

void MusicCatalogCache::markDirty()
{
    dirty_ = true;
    if (turnScheduled_) {
        return;
    }
    turnScheduled_ = true;
    // However many inserts this turn makes, one copy.
    onNextTurn(this, [this] {
        turnScheduled_ = false;
        saveIfIdle();
    });
}

void MusicCatalogCache::saveIfIdle()
{
    // While a write runs, the changes wait for its end and go in one copy.
    if (dirty_ && writesInFlight_ == 0) {
        handToQueue();
    }
}

void MusicCatalogCache::handToQueue()
{
    dirty_ = false;
    ++writesInFlight_;
    // The copy shares the entries until the next insert, and is encoded on
    // the queue: the main thread never pays for the whole file.
    queue_.async([this, path = filePath(), copy = entries_] {
        // A folder that cannot be made or written keeps the entries in
        // memory; the next save tries again with all of them.
        (void)StoredDocument::write(path, encode(copy));
        onNextTurn(this, [this] {
            --writesInFlight_;
            saveIfIdle();
        });
    });
}

void MusicCatalogCache::waitForIdle()
{
    // Written now rather than after the running write's end is heard of:
    // the queue keeps the order.
    if (dirty_) {
        handToQueue();
    }
    queue_.waitForIdle();
}

std::optional<MusicCatalogCache::Entries> MusicCatalogCache::decode(const QByteArray& bytes)
{
    // Texts come out cut to the length anything keeps.
    const Result<QJsonDocument> document = JsonRead::parseStoredDocument(bytes);
    if (!document || !document->isObject()) {
        return std::nullopt;
    }
    const QJsonObject top = document->object();
    Entries out;
    out.reserve(top.size());
    for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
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
    // Written out directly: QJsonObject moves every later member on each
    // insert, which takes most of a second for 50,000 songs.
    QString out;
    out.reserve(entries.size() * 64 + 2);
    out += u'{';
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it != entries.cbegin()) {
            out += u',';
        }
        appendQuoted(out, it.key());
        out += QLatin1String(":{\"id\":");
        appendQuoted(out, it.value().id);
        out += QLatin1String(",\"updated\":");
        out += QString::number(it.value().updated);
        out += u'}';
    }
    out += u'}';
    return out.toUtf8();
}

} // namespace larkspin
