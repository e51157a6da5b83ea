/*
 * Answers the library page for local files by passing its calls to the store or to the store's
 * player. Playlists, selection, search and starting a listed track go to the store; the active
 * ids, ad hoc queues and leaving a playlist go to the player.
 */
#include "ui/librarypage/LocalFilesLibrarySource.h"

#include "sources/localfiles/LocalFilesStore.h"

namespace larkspin {

LocalFilesLibrarySource::LocalFilesLibrarySource(LocalFilesStore& store, Context context)
    : LibrarySource(PlaybackSource::localFiles, std::move(context))
    , store_(store)
{
}

QList<Playlist> LocalFilesLibrarySource::playlists() const
{
    return store_.playlists();
}

std::optional<Playlist> LocalFilesLibrarySource::selectedPlaylist() const
{
    return store_.selectedPlaylist();
}

void LocalFilesLibrarySource::select(const Playlist& playlist)
{
    store_.select(playlist);
}

void LocalFilesLibrarySource::clearSelection()
{
    store_.setSelectedPlaylist(std::nullopt);
}

void LocalFilesLibrarySource::readActive(LibraryPagePolicy::NowPlayingReading& reading) const
{
    reading.activeTrackId = store_.player().activeTrackId();
    reading.activePlaylistId = store_.player().activePlaylistId();
}

void LocalFilesLibrarySource::playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    logTrackSet(playlist, std::nullopt, playlistIndex);
    store_.play(track, playlist, playlistIndex);
}

QCoro::Task<> LocalFilesLibrarySource::playPlaylist(Playlist playlist, std::stop_token)
{
    logQueueStart(playlist);
    // An empty playlist is logged but starts nothing, since first() needs at least one item.
    // Otherwise play begins at index 0.
    if (!playlist.items.isEmpty()) {
        store_.play(playlist.items.first(), playlist, 0);
    }
    // Nothing here waits, so the stop token is not needed; co_return makes this a coroutine, as
    // the return type requires.
    co_return;
}

void LocalFilesLibrarySource::playQueue(const Playlist& list, int start)
{
    store_.player().playQueue(list.items, start, list.title);
}

void LocalFilesLibrarySource::exitPlaylist()
{
    store_.player().deactivatePlaylistPlayback();
}

TrackPicks LocalFilesLibrarySource::searchLocally(const QString& query, const QList<Track>&)
{
    // Every file, not only the listed ones: the store keeps an index of them.
    const QList<qsizetype>& hits = store_.search(query);
    // The hits are numbers, not tracks, so the full track list goes along with them.
    return {store_.tracks(), hits};
}

} // namespace larkspin
