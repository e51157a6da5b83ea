#pragma once

#include <QString>

#include <optional>

namespace larkspin {

// One play as the dispatcher hands it to a scrobbling service, its texts
// already cleaned.
struct ScrobblePlay {
    QString artist;
    QString track;
    QString album;
    // The play's start, whole seconds since 1970.
    qint64 timestamp = 0;
    std::optional<qint64> durationSeconds;
};

// A scrobbling service as the dispatcher sees it. Each decides for itself
// whether it is connected and switched on. Main thread.
class ScrobbleService {
public:
    virtual ~ScrobbleService() = default;

    // The track now playing; no timestamp, no length.
    virtual void announceNowPlaying(const QString& artist, const QString& track, const QString& album) = 0;
    // Queues a play for submission.
    virtual void enqueue(const ScrobblePlay& play) = 0;
};

} // namespace larkspin
