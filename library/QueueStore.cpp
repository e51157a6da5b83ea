/*
 * Routes reads and edits to the SourceQueue whose source matches the active one, looked up again
 * on each call. An edit checks a fresh snapshot or the queue itself, asks the queue to act and
 * then bumps the revision, which tells the views to read again. The run of play-next ids is kept
 * here beside the queue, so it is pruned against the snapshot before it is used to compute a
 * target. The queues are raw pointers that this class never deletes, so they must stay valid for
 * as long as it can reach them.
 */
#include "library/QueueStore.h"

#include "library/QueueSnapshotPolicy.h"
#include "core/SourceQueue.h"
#include "core/async/NextTurn.h"
#include "library/QueuePolicy.h"
#include "logging/LogService.h"

#include <algorithm>

namespace larkspin {

QueueStore::QueueStore(Sources sources, QObject* parent)
    : QObject(parent)
    , sources_(std::move(sources))
{
    for (SourceQueue* queue : sources_.queues) {
        // The announcement comes before the change: count it on the next turn,
        // once the queue holds what the views will read.
        connect(queue, &SourceQueue::aboutToChange, this, [this] {
            onNextTurn(this, [this] { bump(); });
        });
    }
}

QueueStore::~QueueStore() = default;

// The number tells views that something may have changed, not how many edits were made: an edit
// that the queue also announces through aboutToChange is counted here twice.
void QueueStore::bump()
{
    ++revision_;
    emit revisionChanged();
}

void QueueStore::log(const QString& message) const
{
    if (sources_.log) {
        sources_.log(message, QStringLiteral("queue"));
    } else {
        LogService::shared().log(message, QStringLiteral("queue"));
    }
}

SourceQueue* QueueStore::activeQueue() const
{
    const PlaybackSource active = source();
    const auto found = std::find_if(sources_.queues.cbegin(), sources_.queues.cend(),
                                    [active](const SourceQueue* queue) { return queue->source() == active; });
    return found == sources_.queues.cend() ? nullptr : *found;
}

// ---- reading

QueueSnapshot QueueStore::snapshot() const
{
    const SourceQueue* queue = activeQueue();
    return queue ? queue->snapshot() : QueueSnapshotPolicy::nothingQueued(source());
}

std::optional<QString> QueueStore::activeQueueTitle() const
{
    const SourceQueue* queue = activeQueue();
    return queue ? queue->title() : std::nullopt;
}

std::optional<Track> QueueStore::peekNextTrack() const
{
    const SourceQueue* queue = activeQueue();
    return queue ? queue->peekNext() : std::nullopt;
}

int QueueStore::upcomingCount() const
{
    const QueueSnapshot snap = snapshot();
    // A shuffled list does not tell what plays next.
    if (snap.limitation() == QueueLimitation::shuffleOrderUnknown) {
        return 0;
    }
    // With 5 items and current 1 this gives 3; without a current entry all 5 count. The lower
    // bound of 0 covers a current index at or past the end.
    const qsizetype current = snap.currentIndex().value_or(-1);
    return int(std::max<qsizetype>(0, snap.items().size() - (current + 1)));
}

bool QueueStore::canEnqueue(PlaybackSource source) const
{
    const SourceQueue* queue = activeQueue();
    // An offer for a source other than the active one is refused, even if that source has a queue
    // of its own.
    return queue && queue->source() == source && queue->canInsert();
}

// ---- editing

void QueueStore::prunePendingRun(const QueueSnapshot& snapshot)
{
    // The run belongs to one source. An unset source also differs from the snapshot's, so the
    // first call records it.
    if (pendingRunSource_ != snapshot.source()) {
        pendingRun_.clear();
        pendingRunSource_ = snapshot.source();
    }
    pendingRun_ = QueuePolicy::prunePendingRun(pendingRun_, snapshot.items(), snapshot.currentIndex());
}

bool QueueStore::startFromNowPlaying(SourceQueue& queue, const Track& track)
{
    // Row 1 leaves row 0 to the song playing now, and nullopt says that the track has no earlier
    // row to be taken from.
    if (!queue.insert(track, std::nullopt, 1)) {
        return false;
    }
    // The run starts over with this track, so that a further play-next can land behind it.
    pendingRun_ = {track.id};
    pendingRunSource_ = queue.source();
    log(QStringLiteral("queue enqueue source=%1 kind=next at=1 reason=from-now-playing").arg(toString(queue.source())));
    bump();
    return true;
}

bool QueueStore::enqueueNext(const Track& track, PlaybackSource source)
{
    return enqueue(track, source, Placement::next);
}

bool QueueStore::enqueueLast(const Track& track, PlaybackSource source)
{
    return enqueue(track, source, Placement::last);
}

// Both kinds of request share this path and differ in the target row and in whether the track
// joins the run. The empty list is handled before canEnqueue is tested, because an empty snapshot
// such as the placeholder has that capability off and would otherwise be refused.
bool QueueStore::enqueue(const Track& track, PlaybackSource source, Placement placement)
{
    SourceQueue* queue = activeQueue();
    if (!queue || !canEnqueue(source)) {
        return false;
    }
    const QueueSnapshot snap = queue->snapshot();
    // Without a queue, either kind starts Up Next after the song playing now.
    if (snap.items().isEmpty()) {
        return startFromNowPlaying(*queue, track);
    }
    if (!snap.capabilities().canEnqueue) {
        return false;
    }
    prunePendingRun(snap);
    const std::optional<qsizetype> found = QueuePolicy::findTrack(snap.items(), track);
    // The current item is not moved behind itself.
    if (found && found == snap.currentIndex()) {
        return false;
    }
    // The track's own entry must not count towards the run's length. With items P A B C, current 0
    // and run A B, asking for A again leaves run B and gives target 2: the order becomes P B A C
    // and the run B A.
    pendingRun_.removeAll(track.id);
    const qsizetype count = snap.items().size();
    const qsizetype target = placement == Placement::next
        ? QueuePolicy::playNextTarget(snap.currentIndex(), found, pendingRun_.size(), count)
        : count - (found ? 1 : 0);
    // A track already in its target row needs no insert, but a play-next still joins the run. When
    // the track was not found, the empty optional differs from any target, so the insert is made.
    if (found != target && !queue->insert(track, found, target)) {
        return false;
    }
    if (placement == Placement::next) {
        pendingRun_.append(track.id);
        log(QStringLiteral("queue enqueue source=%1 kind=next at=%2 run=%3")
                .arg(toString(source))
                .arg(target)
                .arg(pendingRun_.size()));
    } else {
        log(QStringLiteral("queue enqueue source=%1 kind=last at=%2").arg(toString(source)).arg(target));
    }
    bump();
    return true;
}

bool QueueStore::remove(const QueueItem& item)
{
    SourceQueue* queue = activeQueue();
    // The item may come from a snapshot taken before the source changed; its index would then
    // point into the wrong queue.
    if (!queue || item.source() != queue->source() || !queue->snapshot().capabilities().canRemove) {
        return false;
    }
    const bool removed = queue->remove(item.index());
    if (removed) {
        bump();
    }
    return removed;
}

bool QueueStore::jump(const QueueItem& item)
{
    SourceQueue* queue = activeQueue();
    if (!queue || item.source() != queue->source()) {
        return false;
    }
    // The hook runs before the queue is asked, so it also runs for a jump that is then refused.
    if (willChangeTrack) {
        willChangeTrack();
    }
    // Counted even when refused, so the views read what the source holds now.
    const bool jumped = queue->jump(item);
    bump();
    return jumped;
}

bool QueueStore::move(qsizetype from, qsizetype to)
{
    SourceQueue* queue = activeQueue();
    if (!queue) {
        return false;
    }
    const QueueSnapshot snap = queue->snapshot();
    const qsizetype count = snap.items().size();
    if (!snap.capabilities().canReorder || from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return false;
    }
    // The queue expects the final position, not the row dropped on: row 0 dropped on row 3 becomes
    // a move to 2, while row 3 dropped on row 0 stays a move to 0.
    const bool moved = queue->move(from, QueuePolicy::dropDestination(from, to));
    if (moved) {
        bump();
    }
    return moved;
}

bool QueueStore::clear()
{
    SourceQueue* queue = activeQueue();
    if (!queue || !queue->snapshot().capabilities().canClear) {
        return false;
    }
    // The run is left alone here. The next enqueue replaces it if the list is empty, or prunes the
    // ids that are gone from it.
    queue->clear(QStringLiteral("queue-cleared"));
    bump();
    return true;
}

// ---- transport

bool QueueStore::handleTransport(PlayerAction action)
{
    if (action != PlayerAction::prev && action != PlayerAction::next) {
        return false;
    }
    SourceQueue* queue = activeQueue();
    // The hook is handed to the queue instead of being called here as in jump. A false step leaves
    // the revision as it is and lets the caller handle the action.
    if (!queue || !queue->step(action == PlayerAction::next ? +1 : -1, willChangeTrack)) {
        return false;
    }
    bump();
    return true;
}

} // namespace larkspin
