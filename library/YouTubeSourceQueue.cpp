/*
 * Shows the playlist store's active list as a queue and turns queue edits into store calls. The
 * lists and the position live in the store and are read anew on each call. Inserts go into an
 * overlay of the list, while a move goes to the overlay or, when there is none, to the list's own
 * order. Jumps and steps set the store's position first and then play through the playURL
 * callback.
 */
#include "library/YouTubeSourceQueue.h"

#include "library/QueueSnapshotPolicy.h"
#include "library/PlaylistStore.h"
#include "library/QueuePolicy.h"
#include "library/YouTubeAddress.h"

#include <algorithm>

namespace larkspin {

YouTubeSourceQueue::YouTubeSourceQueue(PlaylistStore& store, QObject* parent)
    : SourceQueue(parent)
    , store_(store)
{
}

QueueSnapshot YouTubeSourceQueue::snapshot() const
{
    const std::optional<Playlist> playlist = store_.activePlaylist();
    if (!playlist || playlist->items.isEmpty()) {
        return QueueSnapshotPolicy::nothingQueued(source());
    }
    // The store's own position comes first; a search for the active track's ID is only the
    // fallback, and both may find nothing.
    std::optional<qsizetype> current = store_.currentTrackIndex(*playlist);
    if (!current) {
        current = QueuePolicy::indexOfActiveTrack(playlist->items, store_.activeTrackId());
    }
    const bool shuffled = store_.isShuffleEnabled();
    QueueCapabilities can;
    // Removing, reordering and enqueuing rest on the shown order being the play order, which
    // shuffle breaks. Jumping and clearing do not.
    can.canJump = true;
    can.canRemove = !shuffled;
    can.canReorder = !shuffled;
    can.canClear = true;
    can.canEnqueue = !shuffled;
    return QueueSnapshotPolicy::owned(source(), playlist->items, current,
                                      shuffled ? QueueLimitation::shuffleOrderUnknown : QueueLimitation::none, can,
                                      playlist->title);
}

std::optional<QString> YouTubeSourceQueue::title() const
{
    const std::optional<Playlist> playlist = store_.activePlaylist();
    return playlist ? std::optional<QString>(playlist->title) : std::nullopt;
}

std::optional<Track> YouTubeSourceQueue::peekNext() const { return store_.peekNextTrack(); }

bool YouTubeSourceQueue::canInsert() const
{
    // Without an active list a playing song is enough, because insert() can start an overlay from
    // it. The callback is tested first, as calling an empty std::function throws.
    return store_.activePlaylist() || (currentTrack && currentTrack().has_value());
}

bool YouTubeSourceQueue::jump(const QueueItem& item)
{
    const std::optional<Playlist> playlist = store_.activePlaylist();
    if (!playlist) {
        return false;
    }
    store_.activatePlaylist(*playlist, item.track(), item.index());
    return play(item.track());
}

bool YouTubeSourceQueue::remove(qsizetype index) { return store_.removeQueueItem(index); }

bool YouTubeSourceQueue::move(qsizetype from, qsizetype to)
{
    if (store_.isQueueOverlayActive()) {
        return store_.moveQueueItem(from, to);
    }
    // A drag on the list itself is the user's own order of it.
    const std::optional<QString> playlistID = store_.activePlaylistId();
    if (!playlistID) {
        return false;
    }
    store_.applyUserReorder(*playlistID, QueuePolicy::idsAfterMove(snapshot().items(), from, to));
    return true;
}

// Without a list the position is ignored and an overlay starts from the playing song. A track
// already queued is moved instead of being added a second time.
bool YouTubeSourceQueue::insert(const Track& track, std::optional<qsizetype> queuedAt, qsizetype at)
{
    const std::optional<Playlist> playlist = store_.activePlaylist();
    if (!playlist) {
        return startOverlayFromNowPlaying(track);
    }
    if (playlist->items.isEmpty()) {
        return false;
    }
    return queuedAt ? store_.moveQueueItem(*queuedAt, at) : insertIntoOverlay(track, at);
}

bool YouTubeSourceQueue::insertIntoOverlay(const Track& track, qsizetype at)
{
    std::optional<Playlist> overlay = store_.materialiseQueueOverlay();
    if (!overlay) {
        return false;
    }
    std::optional<qsizetype> current = store_.currentTrackIndex(*overlay);
    // An index past the end appends, and a negative one inserts at the front.
    const qsizetype target = std::clamp<qsizetype>(at, 0, overlay->items.size());
    overlay->items.insert(target, track);
    // Keeps the position on the same song: with the current one at 2, an insert at 1 or 2 makes it
    // 3, while an insert at 3 leaves it at 2.
    if (current && *current >= target) {
        ++*current;
    }
    store_.storeQueueOverlay(*overlay, current);
    return true;
}

bool YouTubeSourceQueue::startOverlayFromNowPlaying(const Track& track)
{
    const std::optional<Track> current = currentTrack ? currentTrack() : std::nullopt;
    // An overlay needs a playing song to start from, and queuing that very song after itself is
    // refused.
    if (!current || QueuePolicy::sameTrack(*current, track)) {
        return false;
    }
    store_.startQueueOverlay(*current, track);
    return true;
}

void YouTubeSourceQueue::clear(const QString& reason) { store_.deactivatePlaylistPlayback(reason); }

bool YouTubeSourceQueue::play(const Track& track)
{
    // The video ID wins over the source address; with both blank, or no callback set, nothing
    // plays.
    const QString video = track.videoID.trimmed();
    const QString url = video.isEmpty() ? track.sourceURL.trimmed() : YouTubeAddress::watchURL(video);
    if (url.isEmpty() || !playURL) {
        return false;
    }
    playURL(url);
    return true;
}

bool YouTubeSourceQueue::step(int direction, const std::function<void()>&)
{
    const std::optional<Playlist> playlist = store_.activePlaylist();
    if (!playlist) {
        return false;
    }
    if (const std::optional<Track> track = store_.advance(*playlist, direction)) {
        return play(*track);
    }
    // Only running off the end forwards closes the list; a step back that finds no track leaves it
    // active.
    if (direction > 0) {
        store_.deactivatePlaylistPlayback(QStringLiteral("transport-end-of-list"));
    }
    return false;
}

} // namespace larkspin
