#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace larkspin {

class DocumentSaver;
class SerialQueue;

// The keychain items of a signed-in service: an account's secret and its
// user name, saved together and removed together. Run on the keychain's
// queue; answers the first failure.
Result<void> storeKeychainPair(const QString& service, const QString& secretAccount, const QString& nameAccount,
                               const std::optional<QString>& secret, const std::optional<QString>& name);

// One play waiting in a service's queue. `time` and `duration` are in the
// service's own units (seconds, or milliseconds for the length).
struct QueuedPlay {
    QString artist;
    QString track;
    QString album;
    qint64 time = 0;
    std::optional<qint64> duration;

    bool operator==(const QueuedPlay&) const = default;
};

// The JSON form of a queue file: an array of objects under these keys.
struct QueueFileFormat {
    QString timeKey;
    QString durationKey;
};

namespace ScrobbleQueuePolicy {

inline constexpr int kCapacity = 500;
// Far beyond 500 real plays; a bigger file is not one of ours.
inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// Strict: one entry of the wrong shape refuses the whole file.
std::optional<std::vector<QueuedPlay>> decode(const QByteArray& bytes, const QueueFileFormat& format);
QByteArray encode(const std::vector<QueuedPlay>& entries, const QueueFileFormat& format);
// Appends unless an equal entry is queued; keeps the newest kCapacity.
// False when the entry was already there.
bool append(std::vector<QueuedPlay>& entries, const QueuedPlay& play);

} // namespace ScrobbleQueuePolicy

// A service's queue and its file in the support folder. Every write is a
// whole file (StoredDocument::write) on the queue's own serial queue, so the later save
// always wins; a file that cannot be read or decoded is kept aside as
// "<name>.bad-<UTC>" and the queue starts empty. Main thread.
class ScrobbleQueue {
public:
    ScrobbleQueue(QString path, QueueFileFormat format, const QString& label);
    ~ScrobbleQueue();

    // Reads the file once; an error says why it was kept aside ("not_found":
    // there was none).
    Result<void> load(const QDateTime& at);

    const std::vector<QueuedPlay>& entries() const { return entries_; }
    // The oldest `count` entries (all when there are fewer): one batch.
    std::vector<QueuedPlay> head(std::size_t count) const;
    bool append(const QueuedPlay& play);
    void removeFront(std::size_t count);
    void replace(std::vector<QueuedPlay> entries);
    // Writes a copy of the entries, off the main thread.
    void save();
    // Blocks at most timeoutMs until every save asked for has been written.
    bool waitForWrites(int timeoutMs);

private:
    QString path_;
    QueueFileFormat format_;
    std::vector<QueuedPlay> entries_;
    std::shared_ptr<DocumentSaver> saver_;
    std::unique_ptr<SerialQueue> writer_;
};

} // namespace larkspin
