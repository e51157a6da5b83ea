#pragma once

#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "core/async/Result.h"
#include "core/async/SerialQueue.h"
#include "nowplaying/DriverHost.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace larkspin {

// The drivers' state files in the support folder: every read and write goes
// through one serial queue, in order, and a write is skipped while what the
// file stands for has not changed since the last write (or the launch read).
class StateFileStore : public QObject {
    Q_OBJECT
public:
    // One track's texts and addresses: anything near this is not a state file.
    static constexpr qint64 maxBytes = 1024 * 1024;

    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    StateFileStore(QString dir, Clock& clock, LogFunction log, QObject* parent = nullptr);
    // Writes already handed to the queue finish first.
    ~StateFileStore() override;

    // See DriverHost::loadStateFile, readStateFileNow and writeStateFile.
    void load(const QString& fileName, DriverHost::StateFileDecoder decode);
    std::optional<PlayerState> readNow(const QString& fileName);
    void write(const QString& fileName, const QByteArray& bytes, const QByteArray& key);

    // Blocks until every read and write handed to the queue so far has
    // finished (their results reach the main thread through the event loop).
    void waitForIdle();

private:
    // Through StoredDocument under maxBytes: one that cannot be read or that
    // `decode` refuses is kept aside, named for `at`, and the source starts
    // without it. Answers the bytes read.
    static Result<QByteArray> readDocument(const QString& path, const QDateTime& at,
                                           const std::function<bool(const QByteArray&)>& decode);
    void logUnusable(const Error& error);

    QString dir_;
    Clock& clock_;
    LogFunction log_;
    SerialQueue queue_;
    // The key of what was last written to (or read from) each file, by name.
    std::map<QString, QByteArray> lastWritten_;
};

} // namespace larkspin
