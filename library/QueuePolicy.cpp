/*
 * These are index and id computations over the lists passed in, with no state kept between calls.
 * QueueStore::enqueue chains three of them: it prunes the run of play-next ids, looks the track
 * up, then turns both results into a target row. Rows count from 0, and where a current index is
 * absent the code uses -1, so that the row after it is row 0.
 */
#include "library/QueuePolicy.h"

#include <algorithm>

namespace larkspin::QueuePolicy {

std::optional<qsizetype> indexOfActiveTrack(const QList<Track>& tracks, const std::optional<QString>& identifier)
{
    if (!identifier) {
        return std::nullopt;
    }
    const QString exact = identifier->trimmed();
    if (exact.isEmpty()) {
        return std::nullopt;
    }
    const QString bare = exact.startsWith(QLatin1String("music:")) ? exact.mid(6) : exact;
    // The earliest matching row wins, whichever comparison it matches by: "music:42" finds a track
    // stored as "music:42" or as "42".
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        if (t.id == exact || t.videoID == exact || t.id == bare || t.videoID == bare) {
            return i;
        }
    }
    return std::nullopt;
}

bool sameTrack(const Track& playing, const Track& candidate)
{
    if (playing.id == candidate.id) {
        return true;
    }
    const QString video = candidate.videoID.trimmed();
    return !video.isEmpty() && video == playing.videoID;
}

std::optional<qsizetype> findTrack(const QList<QueueItem>& items, const Track& track)
{
    const QString video = track.videoID.trimmed();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Track& t = items[i].track();
        if (t.id == track.id || (!video.isEmpty() && t.videoID == video)) {
            return i;
        }
    }
    return std::nullopt;
}

QStringList prunePendingRun(QStringList run, const QList<QueueItem>& items, std::optional<qsizetype> currentIndex)
{
    const qsizetype current = currentIndex.value_or(-1);
    // With items A B C, current 0 and run A B C, A is dropped because row 0 is not after the
    // current one, and B ends the loop.
    while (!run.isEmpty()) {
        const QString& first = run.front();
        const auto at = std::find_if(items.begin(), items.end(),
                                     [&](const QueueItem& item) { return item.track().id == first; });
        if (at != items.end() && (at - items.begin()) > current) {
            break;
        }
        run.removeFirst();
    }
    qsizetype kept = 0;
    // The rest must match row for row: run B C over items A B X C with current 0 keeps B alone,
    // since row 2 holds X.
    while (kept < run.size()) {
        const qsizetype position = current + 1 + kept;
        if (position < 0 || position >= items.size() || items[position].track().id != run[kept]) {
            break;
        }
        ++kept;
    }
    return run.mid(0, kept);
}

qsizetype playNextTarget(std::optional<qsizetype> currentIndex, std::optional<qsizetype> foundAt,
                         qsizetype runLength, qsizetype count)
{
    qsizetype base = currentIndex.value_or(-1);
    // Taking out a row above the current one shifts the current one up. With current 3, foundAt 1,
    // no run and 5 items, base becomes 2 and the target 3, directly after the current item.
    if (foundAt && *foundAt < base) {
        --base;
    }
    const qsizetype target = base + 1 + runLength;
    return std::min(target, foundAt ? count - 1 : count);
}

qsizetype dropDestination(qsizetype from, qsizetype to)
{
    return from < to ? to - 1 : to;
}

QStringList idsAfterMove(const QList<QueueItem>& items, qsizetype from, qsizetype to)
{
    QStringList ids;
    ids.reserve(items.size());
    for (const QueueItem& item : items) {
        ids.append(item.track().id);
    }
    // The id is taken out before it is inserted, so `to` counts in the shortened list: A B C from
    // 0 to 2 gives B C A. Both positions must be existing rows.
    ids.insert(to, ids.takeAt(from));
    return ids;
}

std::optional<QString> inAppQueueTitle(const QList<Playlist>& playlists, const std::optional<QString>& activePlaylistId,
                                       const std::optional<QString>& transientTitle)
{
    if (activePlaylistId) {
        for (const Playlist& playlist : playlists) {
            if (playlist.id == *activePlaylistId) {
                return playlist.title;
            }
        }
    }
    return transientTitle;
}

} // namespace larkspin::QueuePolicy
