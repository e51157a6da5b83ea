#pragma once

#include <QObject>

#include "core/PlaybackSource.h"
#include "core/PlayerAction.h"
#include "core/QueueItem.h"
#include "core/QueueSnapshot.h"
#include "core/Track.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspin {

class SourceQueue;

// Up Next: the one queue the views see, always that of the active playback
// source. It reads that source's queue seam afresh, forwards the edits to it
// and offers it previous and next. Its own memory is the run of play-next
// requests, so that several in a row play in the order they were made. Every
// edit answers false, with nothing changed, when it cannot be done. Main
// thread.
class QueueStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Sources {
        std::function<PlaybackSource()> playbackSource; // the settings' source
        // One per source that has a queue; the others show their placeholder.
        QList<SourceQueue*> queues;
        Log log; // LogService when empty
    };

    explicit QueueStore(Sources sources, QObject* parent = nullptr);
    ~QueueStore() override;

    // Called just before the facade makes a source change track.
    std::function<void()> willChangeTrack;

    int revision() const { return revision_; }

    QueueSnapshot snapshot() const;
    std::optional<QString> activeQueueTitle() const;
    std::optional<Track> peekNextTrack() const;
    int upcomingCount() const;
    bool canEnqueue(PlaybackSource source) const;

    bool enqueueNext(const Track& track, PlaybackSource source);
    bool enqueueLast(const Track& track, PlaybackSource source);
    bool remove(const QueueItem& item);
    bool jump(const QueueItem& item);
    // `to` is the row the moved item is dropped on: it lands just before it.
    bool move(qsizetype from, qsizetype to);
    bool clear();
    // Previous and next within the active queue; false means the caller
    // sends the action to the coordinator as usual.
    bool handleTransport(PlayerAction action);

    const QStringList& pendingRun() const { return pendingRun_; }
    const std::optional<PlaybackSource>& pendingRunSource() const { return pendingRunSource_; }

signals:
    void revisionChanged();

private:
    enum class Placement { next, last };

    PlaybackSource source() const { return sources_.playbackSource(); }
    // The active source's queue; none when it has none.
    SourceQueue* activeQueue() const;
    bool enqueue(const Track& track, PlaybackSource source, Placement placement);
    bool startFromNowPlaying(SourceQueue& queue, const Track& track);
    void prunePendingRun(const QueueSnapshot& snapshot);
    void bump();
    void log(const QString& message) const;

    Sources sources_;
    QStringList pendingRun_;
    std::optional<PlaybackSource> pendingRunSource_;
    int revision_ = 0;
};

} // namespace larkspin
