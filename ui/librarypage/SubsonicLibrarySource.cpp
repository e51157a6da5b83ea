/*
 * Connects the library page to the Subsonic store, which holds the playlists, the selection and
 * the playback state; nothing is cached here. Reads and selection go to the store's library, while
 * queues and the active ids belong to its player. Single songs go through the store itself. A
 * network search adds the server's hits to the picks already in the shared answer.
 */
#include "ui/librarypage/SubsonicLibrarySource.h"

#include "sources/subsonic/SubsonicStore.h"
#include "ui/librarypage/GlobalSearchPolicy.h"

namespace larkspin {

SubsonicLibrarySource::SubsonicLibrarySource(SubsonicStore& store, Context context)
    : LibrarySource(PlaybackSource::subsonic, std::move(context))
    , store_(store)
{
}

QList<Playlist> SubsonicLibrarySource::playlists() const
{
    return store_.playlists();
}

Playlist SubsonicLibrarySource::favourites() const
{
    return store_.library().favoritesPlaylist();
}

std::optional<Playlist> SubsonicLibrarySource::selectedPlaylist() const
{
    return store_.library().selectedPlaylist();
}

void SubsonicLibrarySource::select(const Playlist& playlist)
{
    store_.library().select(playlist);
}

void SubsonicLibrarySource::clearSelection()
{
    store_.library().setSelectedPlaylist(std::nullopt);
}

void SubsonicLibrarySource::readActive(LibraryPagePolicy::NowPlayingReading& reading) const
{
    // Both ids come from the player, so they tell what is playing, which can differ from the list
    // selected on the page.
    reading.activeTrackId = store_.player().activeTrackId();
    reading.activePlaylistId = store_.player().activePlaylistId();
}

void SubsonicLibrarySource::playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    logTrackSet(playlist, track, playlistIndex);
    store_.play(track, playlist, playlistIndex);
}

QCoro::Task<> SubsonicLibrarySource::playPlaylist(Playlist playlist, std::stop_token stop)
{
    logQueueStart(playlist);
    // The playlist is taken by value so that it lives in the coroutine's frame across this wait.
    // The stop token is passed down so that the library can see a cancelled start.
    co_await store_.library().playPlaylistEnsuringLoaded(playlist, stop);
}

void SubsonicLibrarySource::playQueue(const Playlist& list, int start)
{
    // Goes straight to the player with the list's items and title; unlike playTrack() and
    // playPlaylist() it writes no log entry here.
    store_.player().playQueue(list.items, start, list.title);
}

void SubsonicLibrarySource::exitPlaylist()
{
    store_.player().deactivatePlaylistPlayback();
}

QCoro::Task<> SubsonicLibrarySource::searchNetwork(QString query, SearchAnswer answer, std::stop_token stop)
{
    const QList<Track> hits = co_await store_.library().searchLibrary(query, LibraryPagePolicy::serverSearchLimit);
    // The wait may end after the search has been dropped. The check must come before the write, or
    // late hits would land in an answer that is no longer wanted. The merge then starts from the
    // picks already there, so earlier results are handed on with the new hits.
    if (stop.stop_requested()) {
        co_return;
    }
    *answer.results = TrackPicks::all(GlobalSearchPolicy::mergeSearch(answer.results->picked(), hits));
}

} // namespace larkspin
