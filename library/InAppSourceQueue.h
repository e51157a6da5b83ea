#pragma once

#include "library/QueueSnapshotPolicy.h"
#include "core/SourceQueue.h"
#include "library/QueuePolicy.h"

namespace larkspin {

// The queue of a source that plays in the app (LocalFilesStore,
// SubsonicStore): its player's queue, every edit allowed while something is
// queued, titled from the source's playlists. The player steps itself, so
// previous and next stay with it.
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
        const QList<Track> tracks = store_.player().queue();
        if (tracks.isEmpty()) {
            return QueueSnapshotPolicy::nothingQueued(source_);
        }
        return QueueSnapshotPolicy::owned(source_, tracks, qsizetype(store_.player().queueIndex()), QueueLimitation::none,
                                          QueueCapabilities{true, true, true, true, true}, title());
    }
    std::optional<QString> title() const override
    {
        return QueuePolicy::inAppQueueTitle(store_.playlists(), store_.player().activePlaylistId(),
                                            store_.player().transientQueueTitle());
    }
    std::optional<Track> peekNext() const override
    {
        const QList<Track> tracks = store_.player().queue();
        const qsizetype next = qsizetype(store_.player().queueIndex()) + 1;
        return next >= 0 && next < tracks.size() ? std::optional<Track>(tracks[next]) : std::nullopt;
    }
    bool canInsert() const override { return !store_.player().queue().isEmpty(); }

    bool jump(const QueueItem& item) override { return inRange(item.index()) && store_.player().jumpToQueueIndex(item.index()); }
    bool remove(qsizetype index) override { return inRange(index) && store_.player().removeFromQueue(index); }
    bool move(qsizetype from, qsizetype to) override
    {
        return inRange(from) && inRange(to) && store_.player().moveInQueue(from, to);
    }
    bool insert(const Track& track, std::optional<qsizetype> queuedAt, qsizetype at) override
    {
        if (queuedAt) {
            return move(*queuedAt, at);
        }
        const qsizetype end = store_.player().queue().size();
        return store_.player().enqueueLast(track) && (at >= end || move(end, at));
    }
    void clear(const QString&) override { store_.player().deactivatePlaylistPlayback(); }
    bool step(int, const std::function<void()>&) override { return false; }

private:
    // An index the queue cannot hold is refused before it reaches the player.
    bool inRange(qsizetype index) const { return index >= 0 && index < store_.player().queue().size(); }

    PlaybackSource source_;
    Store& store_;
};

} // namespace larkspin
