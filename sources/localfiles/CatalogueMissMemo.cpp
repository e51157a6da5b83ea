/*
 * Keeps a retry time and a miss count per track id, so callers can ask isWaiting before a look-up
 * and report its outcome afterwards.
 */
#include "sources/localfiles/CatalogueMissMemo.h"

#include "sources/localfiles/LocalFilesPolicy.h"

namespace larkspin {

CatalogueMissMemo::CatalogueMissMemo(Clock& clock) : clock_(clock) {}

bool CatalogueMissMemo::isWaiting(const QString& trackId) const
{
    const auto found = entries_.constFind(trackId);
    return found != entries_.cend() && clock_.now() < found->retryAt;
}

void CatalogueMissMemo::noteMiss(const QString& trackId)
{
    // Only a new track can push another out, and room is made before operator[] inserts it.
    if (!entries_.contains(trackId)) {
        makeRoom();
    }
    Entry& entry = entries_[trackId];
    entry.misses += 1;
    entry.retryAt = clock_.now() + LocalFilesPolicy::catalogueRetryPause(entry.misses);
}

void CatalogueMissMemo::noteFound(const QString& trackId)
{
    entries_.remove(trackId);
}

void CatalogueMissMemo::makeRoom()
{
    if (entries_.size() < capacity) {
        return;
    }
    const Clock::TimePoint now = clock_.now();
    // Dropping a run-out entry also drops its miss count, so that track's next miss gets the
    // shortest pause again.
    entries_.removeIf([now](const auto& item) { return item.value().retryAt <= now; });
    if (entries_.size() >= capacity) {
        // All still waiting: one of them asks again early, which only costs a look-up.
        entries_.erase(entries_.begin());
    }
}

} // namespace larkspin
