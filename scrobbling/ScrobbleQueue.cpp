/*
 * Keeps a service's unsent plays in memory, oldest first, and mirrors them to a JSON file. New
 * plays join at the back, batches are read and removed at the front, and the policy functions hold
 * the rules for duplicates, capacity and the file's form. Changing the entries writes nothing by
 * itself: save() has to follow, and it encodes at once but writes on the serial queue. The
 * keychain helper stands apart from the queue and shares no state with it.
 */
#include "scrobbling/ScrobbleQueue.h"

#include "signin/KeychainStore.h"
#include "core/DocumentSaver.h"
#include "core/StoredDocument.h"
#include "logging/LogService.h"
#include "core/async/SerialQueue.h"
#include "core/json/JsonRead.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace larkspin {

namespace ScrobbleQueuePolicy {

namespace {

std::optional<QueuedPlay> decodeEntry(const QJsonValue& value, const QueueFileFormat& format)
{
    const Result<std::optional<QJsonObject>> object = JsonRead::object(value);
    if (!object || !*object) {
        return std::nullopt;
    }
    const auto artist = JsonRead::text(**object, u"artist");
    const auto track = JsonRead::text(**object, u"track");
    const auto album = JsonRead::text(**object, u"album");
    const auto time = JsonRead::int64(**object, format.timeKey);
    const auto duration = JsonRead::int64(**object, format.durationKey);
    // The duration alone may be empty, because encode leaves its key out for a play without one; a
    // duration that fails to read still refuses the entry.
    if (!artist || !*artist || !track || !*track || !album || !*album || !time || !*time || !duration) {
        return std::nullopt;
    }
    return QueuedPlay{**artist, **track, **album, **time, *duration};
}

} // namespace

std::optional<std::vector<QueuedPlay>> decode(const QByteArray& bytes, const QueueFileFormat& format)
{
    const Result<QJsonDocument> document = JsonRead::parseStoredDocument(bytes);
    if (!document || !document->isArray()) {
        return std::nullopt;
    }
    // An empty array decodes to an empty vector, which is a valid queue and differs from nullopt.
    std::vector<QueuedPlay> entries;
    for (const QJsonValue& value : document->array()) {
        std::optional<QueuedPlay> entry = decodeEntry(value, format);
        if (!entry) {
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

QByteArray encode(const std::vector<QueuedPlay>& entries, const QueueFileFormat& format)
{
    QJsonArray array;
    for (const QueuedPlay& play : entries) {
        QJsonObject object{
            {QStringLiteral("artist"), play.artist},
            {QStringLiteral("track"), play.track},
            {QStringLiteral("album"), play.album},
            {format.timeKey, play.time},
        };
        if (play.duration) {
            object.insert(format.durationKey, *play.duration);
        }
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

bool append(std::vector<QueuedPlay>& entries, const QueuedPlay& play)
{
    // Equality covers all five fields, the time included, so the same track played again at
    // another time is queued as a new play.
    if (std::find(entries.begin(), entries.end(), play) != entries.end()) {
        return false;
    }
    entries.push_back(play);
    if (entries.size() > static_cast<std::size_t>(kCapacity)) {
        // Drops from the front, the oldest plays: with 501 entries and a capacity of 500, the
        // first one goes.
        entries.erase(entries.begin(), entries.end() - kCapacity);
    }
    return true;
}

} // namespace ScrobbleQueuePolicy

Result<void> storeKeychainPair(const QString& service, const QString& secretAccount, const QString& nameAccount,
                               const std::optional<QString>& secret, const std::optional<QString>& name)
{
    // A secret without a name, or a name without a secret, removes both items. Both calls run
    // before either result is looked at, so a failure of the first does not keep the second from
    // being tried.
    if (secret && name) {
        const Result<void> savedSecret = KeychainStore::save(service, secretAccount, *secret);
        const Result<void> savedName = KeychainStore::save(service, nameAccount, *name);
        return savedSecret ? savedName : savedSecret;
    }
    const Result<void> removedSecret = KeychainStore::remove(service, secretAccount);
    const Result<void> removedName = KeychainStore::remove(service, nameAccount);
    return removedSecret ? removedName : removedSecret;
}

// The saver is built from the member path_, not from the parameter, which has been moved from by
// then; path_ must stay declared before saver_.
ScrobbleQueue::ScrobbleQueue(QString path, QueueFileFormat format, const QString& label)
    : path_(std::move(path))
    , format_(std::move(format))
    , saver_(std::make_shared<DocumentSaver>(path_, nullptr,
                                             [](const QString& line, bool) {
                                                 LogService::shared().log(line, QStringLiteral("scrobble"));
                                             }))
    , writer_(std::make_unique<SerialQueue>(label))
{
}

// Defined here because the header only forward-declares SerialQueue, and unique_ptr needs the
// complete type to destroy it.
ScrobbleQueue::~ScrobbleQueue() = default;

Result<void> ScrobbleQueue::load(const QDateTime& at)
{
    const QueueFileFormat format = format_;
    Result<std::vector<QueuedPlay>> loaded = StoredDocument::load<std::vector<QueuedPlay>>(
        path_, ScrobbleQueuePolicy::kMaxFileBytes, at,
        [&format](const QByteArray& bytes) { return ScrobbleQueuePolicy::decode(bytes, format); });
    if (!loaded) {
        // entries_ is untouched on failure, so plays queued before the load stay queued.
        return tl::unexpected(loaded.error());
    }
    // Plays queued before the file was read go after the stored ones.
    std::vector<QueuedPlay> merged = std::move(*loaded);
    for (const QueuedPlay& play : entries_) {
        ScrobbleQueuePolicy::append(merged, play);
    }
    // Append trims only when it adds something, so a file with too many entries needs this: 600
    // stored plays and none queued keep the newest 500.
    if (merged.size() > static_cast<std::size_t>(ScrobbleQueuePolicy::kCapacity)) {
        merged.erase(merged.begin(), merged.end() - ScrobbleQueuePolicy::kCapacity);
    }
    entries_ = std::move(merged);
    return {};
}

std::vector<QueuedPlay> ScrobbleQueue::head(std::size_t count) const
{
    return {entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(std::min(count, entries_.size()))};
}

bool ScrobbleQueue::append(const QueuedPlay& play)
{
    return ScrobbleQueuePolicy::append(entries_, play);
}

void ScrobbleQueue::removeFront(std::size_t count)
{
    // Removes by position without comparing entries; a count beyond the size empties the queue.
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(std::min(count, entries_.size())));
}

void ScrobbleQueue::replace(std::vector<QueuedPlay> entries)
{
    // Taken as given: neither duplicates nor the capacity are checked here.
    entries_ = std::move(entries);
}

void ScrobbleQueue::save()
{
    // The bytes are encoded while the lambda is created, on the calling thread, so later changes
    // to entries_ cannot reach this write. The lambda shares ownership of the saver and does not
    // touch this object.
    writer_->async([saver = saver_, bytes = ScrobbleQueuePolicy::encode(entries_, format_)] {
        // The queue in memory is right and the next save writes it again.
        (void)saver->save(bytes);
    });
}

bool ScrobbleQueue::waitForWrites(int timeoutMs)
{
    return writer_->waitForIdle(std::chrono::milliseconds(timeoutMs));
}

} // namespace larkspin
