#pragma once

#include "core/async/Clock.h"
#include "scrobbling/ScrobbleSessions.h"

#include <QString>

#include <functional>
#include <memory>

namespace larkspin {

class ScrobbleSink;
class SerialQueue;

// The local play log: turns the feeders' requests into play sessions and
// writes each closed session's outcome to "local_scrobble.sqlite3" in the
// support folder. One SQLite connection, opened on first need, lives on the
// store's serial queue with the session; every request is a job there, in the
// order issued, timed on the main thread when it is issued. The log is
// written only; nothing reads it back. A file SQLite finds damaged (at the
// open, the setup or a write) is moved aside with its -wal and -shm as
// "<name>.bad-<UTC time>" and a fresh log takes its place; a play that could
// not be written is logged as a failure.
class ScrobbleStore final : public ScrobbleSessions {
public:
    static constexpr char fileName[] = "local_scrobble.sqlite3";

    // Called on the store's queue; must be safe from any thread.
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    ScrobbleStore(QString supportDir, Clock& clock, LogFunction log);
    // Applies every request issued so far, then closes the connection.
    ~ScrobbleStore() override;
    ScrobbleStore(const ScrobbleStore&) = delete;
    ScrobbleStore& operator=(const ScrobbleStore&) = delete;

    // The receiver of session starts and qualified plays, called on the
    // store's queue; it must outlive the store or be replaced first.
    void setSink(ScrobbleSink* sink);

    void beginSession(const ScrobbleTrackDescriptor& track, qint64 startedAtMs, bool wasUserInitiated,
                      bool restart) override;
    void updateProgress(double currentTime, std::optional<double> duration, bool isPlaying, bool isAd,
                        const std::optional<QString>& onlyKey = std::nullopt) override;
    void endSession(qint64 endedAtMs, const QString& reason,
                    const std::optional<QString>& onlyKey = std::nullopt) override;
    void discardSession(const std::optional<QString>& onlyKey = std::nullopt) override;
    bool waitForRequests(int timeoutMs) override;

private:
    class Worker;

    Clock& clock_;
    // Touched only on queue_; destroyed after it.
    std::unique_ptr<Worker> worker_;
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace larkspin
