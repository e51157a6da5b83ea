/*
 * Keeps the loved flag of one song and emits changed() when it differs. refresh() and write()
 * record the song in songID_ before starting read() or store(), and isCurrent() compares with it
 * after the wait.
 */
#include "ui/panel/MusicLovedCache.h"

#include "platform/MusicLovedFlags.h"

namespace larkspin {

MusicLovedCache::MusicLovedCache(MusicLovedFlags& flags, QObject* parent) : QObject(parent), flags_(flags) {}

void MusicLovedCache::refresh(const std::optional<QString>& persistentID)
{
    songID_ = persistentID;
    if (!persistentID) {
        reading_.cancel();
        setLoved(std::nullopt);
        return;
    }
    reading_.replace([this, id = *persistentID](std::stop_token stop) { return read(id, stop); });
}

void MusicLovedCache::write(const std::optional<QString>& persistentID, bool loved)
{
    songID_ = persistentID;
    if (!persistentID) {
        setLoved(std::nullopt);
        return;
    }
    // A read begun before the click would answer with the flag the click replaces.
    reading_.cancel();
    setLoved(loved);
    writing_.replace([this, id = *persistentID, loved](std::stop_token stop) { return store(id, loved, stop); });
}

QCoro::Task<> MusicLovedCache::read(QString persistentID, std::stop_token stop)
{
    const std::optional<bool> answer = co_await flags_.fetchLoved(persistentID);
    if (isCurrent(persistentID, stop)) {
        setLoved(answer);
    }
}

QCoro::Task<> MusicLovedCache::store(QString persistentID, bool loved, std::stop_token stop)
{
    const bool written = co_await flags_.setLoved(persistentID, loved);
    // A successful write needs no step, since write() already shows the flag; after a refusal the
    // app's real flag is unknown.
    if (!written && isCurrent(persistentID, stop)) {
        setLoved(std::nullopt);
    }
}

bool MusicLovedCache::isCurrent(const QString& persistentID, const std::stop_token& stop) const
{
    // With songID_ none this comparison is false for every ID, so a late answer cannot revive a
    // forgotten flag.
    return !stop.stop_requested() && songID_ == persistentID;
}

void MusicLovedCache::setLoved(std::optional<bool> loved)
{
    if (loved_ != loved) {
        loved_ = loved;
        emit changed();
    }
}

} // namespace larkspin
