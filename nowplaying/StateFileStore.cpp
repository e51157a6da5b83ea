/*
 * Loads and saves state files without blocking the caller, except for readNow, which reads on the
 * calling thread. File work runs on the queue, while lastWritten_ is touched only outside it:
 * queued tasks report back through onNextTurn, so the map needs no lock. An entry there both
 * suppresses a repeated write and marks a launch read as outdated.
 */
#include "nowplaying/StateFileStore.h"

#include "core/StoredDocument.h"
#include "core/async/NextTurn.h"
#include "nowplaying/PlayerStateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace larkspin {

StateFileStore::StateFileStore(QString dir, Clock& clock, LogFunction log, QObject* parent)
    : QObject(parent)
    , dir_(std::move(dir))
    , clock_(clock)
    , log_(std::move(log))
    , queue_(QStringLiteral("Larkspin.state"))
{
}

StateFileStore::~StateFileStore() = default;

Result<QByteArray> StateFileStore::readDocument(const QString& path, const QDateTime& at,
                                                const std::function<bool(const QByteArray&)>& decode)
{
    return StoredDocument::load<QByteArray>(path, maxBytes, at,
                                            [&decode](const QByteArray& bytes) -> std::optional<QByteArray> {
                                                return decode(bytes) ? std::optional<QByteArray>(bytes) : std::nullopt;
                                            });
}

void StateFileStore::logUnusable(const Error& error)
{
    // A file that does not exist yet is the normal first start, so it is not logged.
    if (error.code != QLatin1String("not_found")) {
        log_(QStringLiteral("state file unusable, defaults in use: ") + error.message, QStringLiteral("state"));
    }
}

void StateFileStore::load(const QString& fileName, DriverHost::StateFileDecoder decode)
{
    // The store may be gone by the time a result arrives, so each callback checks this pointer
    // before touching a member.
    QPointer<StateFileStore> self(this);
    const QString path = QDir(dir_).filePath(fileName);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(clock_.nowMs(), Qt::UTC);
    queue_.async([self, path, fileName, at, decode = std::move(decode)] {
        std::function<void()> apply;
        // Decoding runs on the queue and only prepares a closure; an empty one means the bytes
        // were refused. The closure itself runs later, on the application's turn.
        const Result<QByteArray> bytes = readDocument(path, at, [&](const QByteArray& read) {
            apply = decode(read);
            return static_cast<bool>(apply);
        });
        if (!bytes) {
            onNextTurn(QCoreApplication::instance(), [self, error = bytes.error()] {
                if (self) {
                    self->logUnusable(error);
                }
            });
            return;
        }
        onNextTurn(QCoreApplication::instance(), [self, fileName, bytes = *bytes, apply = std::move(apply)] {
            // A state saved since launch is newer than the file read at launch.
            if (!self || self->lastWritten_.count(fileName) != 0) {
                return;
            }
            apply();
            // try_emplace keeps a key that apply() may itself have recorded by saving this file.
            self->lastWritten_.try_emplace(fileName, bytes);
        });
    });
}

std::optional<PlayerState> StateFileStore::readNow(const QString& fileName)
{
    std::optional<PlayerState> state;
    const Result<QByteArray> bytes = readDocument(
        QDir(dir_).filePath(fileName), QDateTime::fromMSecsSinceEpoch(clock_.nowMs(), Qt::UTC),
        [&state](const QByteArray& read) {
            state = PlayerStateFile::decode(read);
            return state.has_value();
        });
    if (!bytes) {
        logUnusable(bytes.error());
        return std::nullopt;
    }
    // Recording the bytes read lets a later write with an equal key be skipped, and makes a load
    // still under way for this file drop its result.
    lastWritten_.try_emplace(fileName, *bytes);
    return state;
}

void StateFileStore::write(const QString& fileName, const QByteArray& bytes, const QByteArray& key)
{
    auto found = lastWritten_.find(fileName);
    if (found != lastWritten_.end() && found->second == key) {
        return;
    }
    // Recorded before the write has run, so an equal save made meanwhile is skipped: keys A, A
    // queue one write, while A, B, A queue three.
    lastWritten_[fileName] = key;
    QPointer<StateFileStore> self(this);
    const QString dir = dir_;
    queue_.async([self, dir, fileName, bytes, key] {
        // A state file is the app's own: a link standing in its place is
        // not written through.
        const QString path = QDir(dir).filePath(fileName);
        const bool written = !QFileInfo(path).isSymLink() && StoredDocument::write(path, bytes).has_value();
        if (written) {
            return;
        }
        // Forget the failed write so that the next save tries again.
        onNextTurn(QCoreApplication::instance(), [self, fileName, key] {
            if (!self) {
                return;
            }
            auto entry = self->lastWritten_.find(fileName);
            // Only the failed write's own key is forgotten. If A fails after B was saved, the
            // entry already holds B and stays.
            if (entry != self->lastWritten_.end() && entry->second == key) {
                self->lastWritten_.erase(entry);
            }
        });
    });
}

void StateFileStore::waitForIdle()
{
    queue_.waitForIdle();
}

} // namespace larkspin
