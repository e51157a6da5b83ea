#pragma once

#include "library/QueueSnapshotPolicy.h"
#include "core/SourceQueue.h"
#include "library/QueuePolicy.h"

namespace larkspin {

// The queue of a source that plays in the app (LocalFilesStore,
// SubsonicStore): the store's own queue members, every edit allowed while
// something is queued. The store's player steps itself, so previous and next
// stay with it.
template <typename Store>
class InAppSourceQueue final : public SourceQueue {
public:
    InAppSourceQueue(PlaybackSource source, Store& store, QObject* parent = nullptr)
        : SourceQueue(parent)
        , source_(source)
        , store_(store)
    {
    }

    PlaybackSource source() const override { return source_; }

    QueueSnapshot snapshot() const override
    {
        const QList<Track> tracks = store_.queue();
        if (tracks.isEmpty()) {
            return QueueSnapshotPolicy::nothingQueued(source_);
        }
        return QueueSnapshotPolicy::owned(source_, tracks, qsizetype(store_.queueIndex()), QueueLimitation::none,
                                          QueueCapabilities{true, true, true, true, true}, title());
    }
    std::optional<QString> title() const override
    {
        return QueuePolicy::inAppQueueTitle(store_.playlists(), store_.activePlaylistId(),
                                            store_.transientQueueTitle());
    }
    std::optional<Track> peekNext() const override
    {
        const QList<Track> tracks = store_.queue();
        const qsizetype next = qsizetype(store_.queueIndex()) + 1;
        return next >= 0 && next < tracks.size() ? std::optional<Track>(tracks[next]) : std::nullopt;
    }
    bool canInsert() const override { return !store_.queue().isEmpty(); }

    bool jump(const QueueItem& item) override { return inRange(item.index()) && store_.jumpToQueueIndex(item.index()); }
    bool remove(qsizetype index) override { return inRange(index) && store_.removeFromQueue(index); }
    bool move(qsizetype from, qsizetype to) override
    {
        return inRange(from) && inRange(to) && store_.moveInQueue(from, to);
    }
    bool insert(const Track& track, std::optional<qsizetype> queuedAt, qsizetype at) override
    {
        if (queuedAt) {
            return move(*queuedAt, at);
        }
        const qsizetype end = store_.queue().size();
        return store_.enqueueLast(track) && (at >= end || move(end, at));
    }
    void clear(const QString&) override { store_.deactivatePlaylistPlayback(); }
    bool step(int, const std::function<void()>&) override { return false; }

private:
    // The stores take int or qsizetype; an index the queue cannot hold never
    // reaches a narrowing conversion.
    bool inRange(qsizetype index) const { return index >= 0 && index < store_.queue().size(); }

    PlaybackSource source_;
    Store& store_;
};

} // namespace larkspin
