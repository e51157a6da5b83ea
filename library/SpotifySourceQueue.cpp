/*
 * Presents a SpotifyQueue through the SourceQueue interface. Reads ask the queue afresh and edits
 * are passed on to it, so nothing here can go stale; the queue is held by reference and must
 * outlive this object. An empty queue has no title and takes neither inserts nor steps.
 */
#include "library/SpotifySourceQueue.h"

#include "library/QueueSnapshotPolicy.h"
#include "library/SpotifyQueue.h"
#include "sources/spotify/SpotifyAppPolicy.h"

namespace larkspin {

SpotifySourceQueue::SpotifySourceQueue(SpotifyQueue& queue, QObject* parent)
    : SourceQueue(parent)
    , queue_(queue)
{
    connect(&queue_, &SpotifyQueue::aboutToChange, this, &SourceQueue::aboutToChange);
}

QueueSnapshot SpotifySourceQueue::snapshot() const
{
    const QList<Track> tracks = queue_.tracks();
    if (tracks.isEmpty()) {
        return QueueSnapshotPolicy::nothingQueued(source());
    }
    return QueueSnapshotPolicy::owned(source(), tracks, queue_.queueIndex(), QueueLimitation::none,
                                      QueueCapabilities{true, true, true, true, true}, queue_.title());
}

std::optional<QString> SpotifySourceQueue::title() const
{
    if (queue_.tracks().isEmpty()) {
        return std::nullopt;
    }
    return queue_.title().value_or(QStringLiteral("Your queue"));
}

std::optional<Track> SpotifySourceQueue::peekNext() const { return queue_.peekNextTrack(); }

bool SpotifySourceQueue::canInsert() const { return !queue_.tracks().isEmpty(); }

bool SpotifySourceQueue::jump(const QueueItem& item) { return queue_.jump(item.index()); }

bool SpotifySourceQueue::remove(qsizetype index) { return queue_.remove(index); }

bool SpotifySourceQueue::move(qsizetype from, qsizetype to) { return queue_.move(from, to); }

bool SpotifySourceQueue::insert(const Track& track, std::optional<qsizetype> queuedAt, qsizetype at)
{
    // A track that is already queued is only moved, so no second copy appears and its address is
    // not checked again.
    if (queuedAt) {
        return queue_.move(*queuedAt, at);
    }
    // Taken before the append, because the old size is the index the new track gets. With three
    // tracks and `at` 1, the track is appended at 3 and then moved from 3 to 1; with `at` 3 or
    // more it stays at the end.
    const qsizetype end = queue_.tracks().size();
    if (!SpotifyAppPolicy::isValidTrackURI(track.sourceURL) || end == 0) {
        return false;
    }
    queue_.append(track);
    return at >= end || queue_.move(end, at);
}

void SpotifySourceQueue::clear(const QString& reason) { queue_.clear(reason); }

bool SpotifySourceQueue::step(int direction, const std::function<void()>& willChangeTrack)
{
    if (queue_.tracks().isEmpty()) {
        return false;
    }
    // Called before the queue moves, so it also runs when the step then returns false.
    if (willChangeTrack) {
        willChangeTrack();
    }
    return direction > 0 ? queue_.next() : queue_.previous();
}

} // namespace larkspin
