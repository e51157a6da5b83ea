/*
 * Reads the stored IDs once, at construction; replace then changes only the copy in memory, so new
 * IDs outlast the run only once save has written them.
 */
#include "sources/music/MusicScratchQueueMemory.h"

#include "core/UserDefaults.h"
#include "sources/music/MusicQueuePolicy.h"

namespace larkspin {

const QString MusicScratchQueueMemory::key = QStringLiteral("larkspin_music_scratch_queue_ids");

MusicScratchQueueMemory::MusicScratchQueueMemory(UserDefaults* defaults) : defaults_(defaults)
{
    if (defaults_) {
        // A stored list is outside input: only well-formed IDs are believed.
        ids_ = MusicQueuePolicy::scratchIDs(defaults_->stringListValue(key));
        saved_ = ids_;
    }
}

QStringList MusicScratchQueueMemory::ids() const
{
    std::lock_guard guard(lock_);
    return ids_;
}

void MusicScratchQueueMemory::replace(const QStringList& ids)
{
    std::lock_guard guard(lock_);
    ids_ = ids;
}

void MusicScratchQueueMemory::save()
{
    // Works on a copy taken under the lock, so replace never waits for the defaults to be written.
    const QStringList now = ids();
    if (!defaults_ || now == saved_) {
        return;
    }
    defaults_->setStringList(key, now);
    defaults_->sync();
    saved_ = now;
}

} // namespace larkspin
