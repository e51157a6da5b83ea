/*
 * Translates the general queue operations into calls on the Music playlist context. It keeps no
 * queue of its own: the active playlist is read afresh for each operation, so a snapshot is a
 * picture of that moment. Jumping and stepping end in the context's play, and a move ends in a
 * stored order.
 */
#include "library/MusicSourceQueue.h"

#include "library/QueueSnapshotPolicy.h"
#include "library/MusicPlaylistContext.h"
#include "library/QueuePolicy.h"

namespace larkspin {

MusicSourceQueue::MusicSourceQueue(MusicPlaylistContext& context, QObject* parent)
    : SourceQueue(parent)
    , context_(context)
{
}

QueueSnapshot MusicSourceQueue::snapshot() const
{
    const std::optional<Playlist> playlist = context_.activePlaylist();
    // A playlist whose tracks are not there yet counts as nothing queued.
    if (!playlist || playlist->items.isEmpty()) {
        return QueueSnapshotPolicy::nothingQueued(source());
    }
    const bool shuffled = context_.isShuffleEnabled();
    QueueCapabilities can;
    can.canJump = true;
    // Under shuffle the listed order is not the playing order, so moving entries is switched off
    // and the limitation below says why.
    can.canReorder = !shuffled;
    can.canClear = true;
    return QueueSnapshotPolicy::owned(source(), playlist->items,
                                      QueuePolicy::indexOfActiveTrack(playlist->items, context_.activeTrackId()),
                                      shuffled ? QueueLimitation::shuffleOrderUnknown : QueueLimitation::none, can,
                                      playlist->title);
}

std::optional<QString> MusicSourceQueue::title() const
{
    const std::optional<Playlist> playlist = context_.activePlaylist();
    return playlist ? std::optional<QString>(playlist->title) : std::nullopt;
}

std::optional<Track> MusicSourceQueue::peekNext() const { return context_.peekNextTrack(); }

bool MusicSourceQueue::jump(const QueueItem& item)
{
    const std::optional<Playlist> playlist = context_.activePlaylist();
    if (!playlist) {
        return false;
    }
    context_.play(item.track(), *playlist, item.index());
    return true;
}

bool MusicSourceQueue::move(qsizetype from, qsizetype to)
{
    const std::optional<QString> playlistID = context_.activePlaylistId();
    if (!playlistID) {
        return false;
    }
    // Both positions are applied to a snapshot taken now, not to the one the caller saw.
    context_.applyUserReorder(*playlistID, QueuePolicy::idsAfterMove(snapshot().items(), from, to));
    return true;
}

void MusicSourceQueue::clear(const QString& reason) { context_.deactivatePlayback(reason); }

bool MusicSourceQueue::step(int direction, const std::function<void()>& willChangeTrack)
{
    const std::optional<Playlist> playlist = context_.activePlaylist();
    if (!playlist) {
        return false;
    }
    // An empty playlist counts as having no neighbour, without asking the context.
    const std::optional<Track> track =
        playlist->items.isEmpty() ? std::nullopt : context_.advance(*playlist, direction);
    if (!track) {
        // Stepping past the last track ends the playlist context; stepping back from the first
        // leaves it active. Both answer false.
        if (direction > 0) {
            context_.deactivatePlayback(QStringLiteral("transport-end-of-list"));
        }
        return false;
    }
    // Called only once a track is found, and before it starts, so a failed step announces nothing.
    if (willChangeTrack) {
        willChangeTrack();
    }
    context_.play(*track, *playlist, std::nullopt);
    return true;
}

} // namespace larkspin
