/*
 * Connects the library page to the YouTube playlist store and to the player. Lists, selection and
 * active ids are read from and written to the store, so this class holds no copy of them. The
 * paths that start a song meet in play(), which first tells the store which list and track are
 * active and then hands the player the track's URL. What differs between them is how the list is
 * found: the running one, the one passed in, or one resolved asynchronously.
 */
#include "ui/librarypage/YouTubeLibrarySource.h"

#include "nowplaying/NowPlayingService.h"
#include "search/QuickSearchPlayback.h"
#include "ui/librarypage/GlobalSearchPolicy.h"
#include "ui/librarypage/LibraryPageSources.h"

namespace larkspin {

YouTubeLibrarySource::YouTubeLibrarySource(YouTubeLibraryAccess& lists, Context context)
    : LibrarySource(PlaybackSource::youtube, std::move(context))
    , lists_(lists)
{
}

QList<Playlist> YouTubeLibrarySource::playlists() const
{
    return lists_.playlists();
}

std::optional<Playlist> YouTubeLibrarySource::selectedPlaylist() const
{
    return lists_.selectedPlaylist();
}

void YouTubeLibrarySource::select(const Playlist& playlist)
{
    bool listed = false;
    // A playlist the store does not list is registered with it before it becomes the selection; a
    // listed one is selected directly.
    for (const Playlist& p : lists_.playlists()) {
        listed = listed || p.id == playlist.id;
    }
    if (!listed) {
        lists_.registerCustomPlaylistIfNeeded(playlist);
    }
    lists_.setSelectedPlaylist(playlist);
}

void YouTubeLibrarySource::clearSelection()
{
    lists_.setSelectedPlaylist(std::nullopt);
}

void YouTubeLibrarySource::becameActive()
{
    // Coming back to YouTube opens its library, not the list left open before.
    clearSelection();
}

void YouTubeLibrarySource::readActive(LibraryPagePolicy::NowPlayingReading& reading) const
{
    // Fills just these three fields; the rest of the reading stays as the caller left it.
    reading.activeTrackId = lists_.activeTrackId();
    reading.activePlaylistId = lists_.activePlaylistId();
    reading.queueSourcePlaylistId = lists_.queueSourcePlaylistId();
}

void YouTubeLibrarySource::play(const Playlist& playlist, const Track& track, std::optional<int> index)
{
    lists_.activatePlaylist(playlist, track, index);
    context().nowPlaying.play(QuickSearchPlayback::youtubeURL(track));
}

void YouTubeLibrarySource::playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    // The running Up Next overlay keeps its run when the tapped song is in it.
    const auto running = lists_.activePlaylist();
    // All three must hold: an overlay is active, it was built from the tapped playlist, and the
    // store still has a running list to search.
    if (lists_.isQueueOverlayActive() && lists_.queueSourcePlaylistId() == playlist.id && running) {
        for (int k = 0; k < running->items.size(); ++k) {
            const Track& item = running->items[k];
            // The video id is a second way to match, for entries whose ids differ. An empty one is
            // excluded, or two tracks without a video id would count as the same song.
            if (item.id == track.id || (!track.videoID.isEmpty() && item.videoID == track.videoID)) {
                log(QStringLiteral("queue track-set source=youtube playlist=") + running->id + QStringLiteral(" index=") +
                    QString::number(k) + QStringLiteral(" reason=same-list-tap-keeps-run"));
                // The running list's own item and position are used, not the caller's
                // playlistIndex, which refers to the list as tapped. The first match wins.
                play(*running, item, k);
                return;
            }
        }
    }
    logTrackSet(playlist, track, playlistIndex);
    play(playlist, track, playlistIndex);
}

// The playlist and stop token are taken by value because the coroutine uses them after it resumes,
// when a caller's references might be gone.
QCoro::Task<> YouTubeLibrarySource::playPlaylist(Playlist playlist, std::stop_token stop)
{
    const std::optional<Playlist> resolved = co_await lists_.resolvePlayablePlaylist(playlist);
    // A stop may be requested while the list resolves; checking here keeps an abandoned request
    // from replacing what plays now.
    if (stop.stop_requested()) {
        co_return;
    }
    // A failed resolve and an empty list end alike, with a log line and playback untouched; this
    // also guards the first() below.
    if (!resolved || resolved->items.isEmpty()) {
        log(QStringLiteral("queue start skipped source=youtube playlist=") + playlist.id +
            QStringLiteral(" reason=no-playable-tracks"));
        co_return;
    }
    logQueueStart(*resolved);
    play(*resolved, resolved->items.first(), std::nullopt);
}

// The start index must lie within the list, since it is used unchecked; an empty list therefore
// has no valid start.
void YouTubeLibrarySource::playQueue(const Playlist& list, int start)
{
    lists_.setCustomPlaylist(list);
    play(list, list.items[start], start);
}

bool YouTubeLibrarySource::reorder(const QString& playlistID, const QStringList& orderedTrackIDs)
{
    lists_.applyUserReorder(playlistID, orderedTrackIDs);
    return true;
}

void YouTubeLibrarySource::exitPlaylist()
{
    lists_.deactivatePlaylistPlayback(QStringLiteral("manual-exit"));
}

TrackPicks YouTubeLibrarySource::searchLocally(const QString& query, const QList<Track>& recents)
{
    // The candidates are joined in the order library lists, favourites, recents before the query
    // is matched against them.
    return TrackPicks::all(GlobalSearchPolicy::localMatches(itemsOf(playlists()) + favourites().items + recents, query));
}

} // namespace larkspin
