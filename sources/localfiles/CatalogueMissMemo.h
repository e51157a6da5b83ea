#pragma once

#include "core/async/Clock.h"

#include <QHash>
#include <QString>

namespace larkspin {

// The tracks whose catalogue look-up for a cover came back empty lately. A
// song with no cover of its own, played again and again (a looped queue,
// offline), would otherwise ask the catalogue on every start, each time
// through the network access's own threads. After a miss the track waits
// before asking again, longer after each further miss
// (LocalFilesPolicy::catalogueRetryPause). Holds at most `capacity` tracks.
class CatalogueMissMemo {
public:
    static constexpr qsizetype capacity = 1000;

    explicit CatalogueMissMemo(Clock& clock);

    // The track missed lately and its pause has not run out.
    bool isWaiting(const QString& trackId) const;
    void noteMiss(const QString& trackId);
    // A cover was found: the next miss starts from the shortest pause.
    void noteFound(const QString& trackId);

private:
    struct Entry {
        Clock::TimePoint retryAt;
        int misses = 0;
    };
    void makeRoom();

    Clock& clock_;
    QHash<QString, Entry> entries_;
};

} // namespace larkspin
