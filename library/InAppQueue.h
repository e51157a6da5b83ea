#pragma once

#include "core/Playlist.h"
#include "core/Track.h"

#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// The play queue of a source that plays in the app (local files, Subsonic),
// as the Up Next facade reads and edits it. Every edit answers false, with
// nothing changed, when it cannot be done.
class InAppQueue {
public:
    virtual ~InAppQueue() = default;

    virtual QList<Track> queue() const = 0;
    // May lie outside the queue when nothing plays.
    virtual qsizetype queueIndex() const = 0;
    virtual std::optional<QString> activePlaylistId() const = 0;
    virtual QList<Playlist> playlists() const = 0;
    virtual std::optional<QString> transientQueueTitle() const = 0;

    virtual bool jumpToQueueIndex(qsizetype index) = 0;
    virtual bool removeFromQueue(qsizetype index) = 0;
    virtual bool moveInQueue(qsizetype from, qsizetype to) = 0;
    virtual bool enqueueLast(const Track& track) = 0;
    virtual void deactivatePlaylistPlayback() = 0;
};

// The queue of a store with the in-app players' queue members (LocalFilesStore,
// SubsonicStore); the composition root makes one per store.
template <typename Store>
class StoreQueue final : public InAppQueue {
public:
    explicit StoreQueue(Store& store)
        : store_(store)
    {
    }

    QList<Track> queue() const override { return store_.queue(); }
    qsizetype queueIndex() const override { return qsizetype(store_.queueIndex()); }
    std::optional<QString> activePlaylistId() const override { return store_.activePlaylistId(); }
    QList<Playlist> playlists() const override { return store_.playlists(); }
    std::optional<QString> transientQueueTitle() const override { return store_.transientQueueTitle(); }

    bool jumpToQueueIndex(qsizetype index) override { return inRange(index) && store_.jumpToQueueIndex(index); }
    bool removeFromQueue(qsizetype index) override { return inRange(index) && store_.removeFromQueue(index); }
    bool moveInQueue(qsizetype from, qsizetype to) override
    {
        return inRange(from) && inRange(to) && store_.moveInQueue(from, to);
    }
    bool enqueueLast(const Track& track) override { return store_.enqueueLast(track); }
    void deactivatePlaylistPlayback() override { store_.deactivatePlaylistPlayback(); }

private:
    // The stores take int or qsizetype; an index the queue cannot hold never
    // reaches a narrowing conversion.
    bool inRange(qsizetype index) const { return index >= 0 && index < store_.queue().size(); }

    Store& store_;
};

} // namespace larkspin
