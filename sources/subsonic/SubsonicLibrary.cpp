/*
 * Fetches playlists and songs from the server and publishes them as lists through setters that
 * emit the change signals. loadPlaylists() builds the full set, refreshSelected() and
 * playPlaylistEnsuringLoaded() fill in one list, and loadMoreLibrary() extends the Library list
 * from the offset a refresh left. selectedPlaylist_ is a separate copy of an entry in playlists_,
 * so new contents have to be written to both. After an await, the coroutines test their lifetime
 * token before touching a member, then compare the server generation before applying the answer.
 */
#include "sources/subsonic/SubsonicLibrary.h"

#include "sources/subsonic/SubsonicConnection.h"

#include "core/async/Clock.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicLibraryPolicy.h"
#include "sources/subsonic/SubsonicSession.h"

#include <stop_token>

namespace larkspin {

namespace LP = SubsonicLibraryPolicy;
using ConnectionState = SubsonicConnection::ConnectionState;

namespace {

// Dividing by a double keeps the fraction: 1500 ms gives 1.5.
double nowSeconds(const Clock& clock)
{
    return double(clock.nowMs()) / 1000.0;
}

} // namespace

// The connection, session and clock are held by reference and must outlive this object.
SubsonicLibrary::SubsonicLibrary(SubsonicConnection& connection, SubsonicSession& session, Clock& clock, Hooks hooks,
                                 QObject* parent)
    : QObject(parent), connection_(connection), session_(session), clock_(clock), hooks_(std::move(hooks))
{
}

SubsonicLibrary::~SubsonicLibrary()
{
    // Coroutines hold their own copy of the token, which shares the stop state and stays readable
    // after this object is gone. That lets a late answer end without touching members.
    lifetime_.request_stop();
}

void SubsonicLibrary::forgetServer()
{
    // The generations move on before anything is cleared, so that a request already waiting finds
    // a different number when it resumes and drops its answer instead of refilling the emptied
    // lists.
    ++serverGeneration_;
    ++browseGeneration_;
    browseLevel_ = BrowseLevel{};
    browseArtists_.clear();
    browseAlbums_.clear();
    browseLoading_ = false;
    emit browseChanged();
    locallyStarred_.clear();
    locallyUnstarred_.clear();
    songMetadataByID_.clear();
    // Skipped when nothing is selected, which spares listeners a signal without a change.
    if (selectedPlaylist_) {
        setSelectedPlaylist(std::nullopt);
    }
    setPlaylists({});
}

void SubsonicLibrary::setPlaylists(QList<Playlist> playlists)
{
    playlists_ = std::move(playlists);
    emit playlistsChanged();
}

void SubsonicLibrary::setSelectedPlaylist(std::optional<Playlist> playlist)
{
    selectedPlaylist_ = std::move(playlist);
    emit selectedPlaylistChanged();
}

void SubsonicLibrary::replacePlaylistByID(const Playlist& playlist)
{
    // An unknown id changes nothing and emits nothing; the playlist is not appended. Several
    // matching entries still give a single signal.
    bool changed = false;
    for (Playlist& existing : playlists_) {
        if (existing.id == playlist.id) {
            existing = playlist;
            changed = true;
        }
    }
    if (changed) {
        emit playlistsChanged();
    }
}

void SubsonicLibrary::ingestSongMetadata(const QList<SubsonicSong>& songs)
{
    // Keyed like the tracks (trimmed id), so that playback and artwork find
    // the song of a server that pads its ids.
    LP::ingestSongs(songMetadataByID_, songs);
}

QCoro::Task<> SubsonicLibrary::loadPlaylists()
{
    if (!session_.credentials().isConfigured()) {
        co_return;
    }
    connection_.setLoading(true);
    // Token and generation are taken before the first await. Read afterwards, they would describe
    // the state the answer arrived in, not the one it was asked for.
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 generation = serverGeneration_;
    std::stop_source children;
    // The three calls are made before the first await, so the requests need not wait for one
    // another. They share one stop source so that they can be stopped together.
    auto playlistsTask = connection_.client().requestJSON(QStringLiteral("getPlaylists"), {}, children.get_token());
    auto starredTask = connection_.client().getStarredSongs(children.get_token());
    auto libraryTask = connection_.client().fetchLibrarySongs(fullLoadLibraryLimit, children.get_token());

    const SubsonicResult<SubsonicResponseBody> summaries = co_await std::move(playlistsTask);
    if (!summaries) {
        // Without the playlists the load fails as a whole, so the other two answers are no longer
        // wanted. Both tasks are still awaited below, which lets them finish before this coroutine
        // goes on.
        children.request_stop();
    }
    const SubsonicResult<QList<SubsonicSong>> starred = co_await std::move(starredTask);
    const SubsonicResult<QList<SubsonicSong>> library = co_await std::move(libraryTask);
    // Comes before the generation test, because serverGeneration_ and connection_ may no longer
    // exist once the stop was requested.
    if (lifetime.stop_requested()) {
        co_return;
    }
    if (generation != serverGeneration_) {
        // The loading mark set above is still taken back, although the answer itself is dropped.
        connection_.setLoading(false);
        co_return; // the server was forgotten meanwhile
    }
    if (!summaries) {
        connection_.setConnectionState(ConnectionState::error(summaries.error().description()));
        connection_.log(QStringLiteral("subsonic: playlists failed ") + summaries.error().logSuffix());
        connection_.setLoading(false);
        co_return;
    }
    // Failed favourites or library requests count as empty lists here: the server's playlists
    // still appear, and the state still becomes connected.
    const QList<SubsonicSong> starredSongs = starred ? *starred : QList<SubsonicSong>();
    const QList<SubsonicSong> librarySongs = library ? *library : QList<SubsonicSong>();
    ingestSongMetadata(starredSongs);
    ingestSongMetadata(librarySongs);

    const double now = nowSeconds(clock_);
    QList<Playlist> server;
    if (summaries->playlists && summaries->playlists->playlist) {
        for (const SubsonicPlaylistSummary& summary : *summaries->playlists->playlist) {
            Playlist playlist;
            playlist.id = summary.id;
            playlist.title = summary.name;
            playlist.fetchedAt = now;
            // The entries built from summaries get no songs of their own, so those already loaded
            // for the same id are carried over. Otherwise a reload would empty a playlist the user
            // has opened before.
            for (const Playlist& old : playlists_) {
                if (old.id == summary.id) {
                    playlist.items = old.items;
                    break;
                }
            }
            server.append(std::move(playlist));
        }
    }
    // Sorting happens before the synthetic lists are added, so Favorites and Library stay in front
    // whatever the other titles are.
    LP::sortByTitle(server);
    const Playlist favorites = LP::makeSyntheticPlaylist(LP::favoritesID, QStringLiteral("Favorites"), starredSongs, now);
    const Playlist libraryList = LP::makeSyntheticPlaylist(LP::libraryID, QStringLiteral("Library"), librarySongs, now);
    QList<Playlist> all;
    // An empty synthetic list is left out altogether, so code that looks for one by its id must
    // expect not to find it, as loadMoreLibrary() does.
    if (!favorites.items.isEmpty()) {
        all.append(favorites);
    }
    if (!libraryList.items.isEmpty()) {
        all.append(libraryList);
    }
    all.append(server);
    setPlaylists(std::move(all));
    // Brings the selected copy up to date with the new entry. If its id is no longer in the list,
    // the selection stays as it was.
    if (selectedPlaylist_) {
        for (const Playlist& playlist : playlists_) {
            if (playlist.id == selectedPlaylist_->id) {
                setSelectedPlaylist(playlist);
                break;
            }
        }
    }
    connection_.setConnectionState(ConnectionState::connected());
    connection_.setLoading(false);
}

void SubsonicLibrary::select(const Playlist& playlist)
{
    // Set before the refresh starts, both to show the songs already known at once and because
    // refreshSelected() works on the current selection.
    setSelectedPlaylist(playlist);
    if (playlist.id == LP::localFavoritesID) {
        return;
    }
    const std::stop_token lifetime = lifetime_.get_token();
    // The object and token are parameters, not captures: parameters are copied into the
    // coroutine's frame, whereas captures would live in the temporary lambda, which is destroyed
    // at the end of this statement while the coroutine may still be waiting.
    [](SubsonicLibrary* self, std::stop_token lifetime) -> QCoro::Task<> {
        if (!lifetime.stop_requested()) {
            co_await self->refreshSelected();
        }
    }(this, lifetime);
}

QCoro::Task<> SubsonicLibrary::refreshSelected()
{
    if (!selectedPlaylist_ || selectedPlaylist_->id == LP::localFavoritesID
        || !session_.credentials().isConfigured()) {
        co_return;
    }
    // Copied because the user may select something else, or nothing, during the await.
    const Playlist selected = *selectedPlaylist_;
    connection_.setLoading(true);
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 generation = serverGeneration_;
    // The branches below record either an error or a finished list, and the shared end of the
    // function applies it after one generation check. If the server was forgotten, both are
    // dropped there.
    std::optional<SubsonicClientError> failure;
    std::optional<Playlist> built;

    if (selected.id == LP::favoritesID) {
        const SubsonicResult<QList<SubsonicSong>> songs = co_await connection_.client().getStarredSongs();
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (songs) {
            if (generation == serverGeneration_) {
                ingestSongMetadata(*songs);
            }
            built = LP::makeSyntheticPlaylist(LP::favoritesID, QStringLiteral("Favorites"), *songs,
                                              nowSeconds(clock_));
        } else {
            failure = songs.error();
        }
    } else if (selected.id == LP::libraryID) {
        const SubsonicResult<QList<SubsonicSong>> songs = co_await connection_.client().fetchLibrarySongs(libraryRefreshLimit);
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (songs && generation == serverGeneration_) {
            const int n = int(songs->size());
            // A full answer is taken to mean that more songs exist: 1200 songs set the offset to
            // 1200 and allow another page, while 900 set it to 900 and end the paging.
            libraryTruncated_ = n >= libraryRefreshLimit;
            libraryOffset_ = n;
            libraryHasMore_ = libraryTruncated_;
            emit libraryChanged();
            ingestSongMetadata(*songs);
            built = LP::makeSyntheticPlaylist(LP::libraryID, QStringLiteral("Library"), *songs, nowSeconds(clock_));
        } else if (!songs) {
            failure = songs.error();
        }
    } else {
        const SubsonicResult<SubsonicPlaylistDetail> detail = co_await connection_.client().getPlaylist(selected.id);
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (detail) {
            const QList<SubsonicSong> entries = detail->entry.value_or(QList<SubsonicSong>());
            if (generation == serverGeneration_) {
                ingestSongMetadata(entries);
            }
            Playlist playlist = LP::makeSyntheticPlaylist(selected.id, detail->name, entries, nowSeconds(clock_));
            // The rebuilt playlist takes its songs and title from the answer, but the thumbnail is
            // carried over from the selected copy.
            playlist.thumbnailURL = selected.thumbnailURL;
            built = std::move(playlist);
        } else {
            failure = detail.error();
        }
    }

    if (generation != serverGeneration_) {
        connection_.setLoading(false);
        co_return;
    }
    if (failure) {
        // The old entry and selection stay in place on failure, so songs loaded earlier remain
        // visible beside the error.
        connection_.setConnectionState(ConnectionState::error(failure->description()));
        connection_.log(QStringLiteral("subsonic: playlist failed ") + failure->logSuffix());
    } else if (built) {
        replacePlaylistByID(*built);
        // A late answer for a playlist the user has left is kept in the list
        // but does not take the selection back.
        if (selectedPlaylist_ && selectedPlaylist_->id == built->id) {
            setSelectedPlaylist(*built);
        }
    }
    connection_.setLoading(false);
}

// Takes one of three paths: Favorites and Library are refreshed even when they have songs, a
// playlist with songs plays at once without a request, and an empty one is fetched first.
QCoro::Task<> SubsonicLibrary::playPlaylistEnsuringLoaded(Playlist playlist, std::stop_token cancel)
{
    const std::stop_token lifetime = lifetime_.get_token();
    if (playlist.id == LP::favoritesID || playlist.id == LP::libraryID) {
        // refreshSelected() takes no argument and reloads whatever is selected, so the selection
        // has to be set first.
        setSelectedPlaylist(playlist);
        co_await refreshSelected();
        if (lifetime.stop_requested() || cancel.stop_requested()) {
            co_return;
        }
        // A failed refresh leaves the selection's items alone, so the songs passed in with the
        // playlist can still play.
        if (selectedPlaylist_ && !selectedPlaylist_->items.isEmpty()) {
            // The hook gets a copy, so its list stays intact even if the selection is replaced
            // during playback's start.
            const Playlist chosen = *selectedPlaylist_;
            hooks_.playFromTop(chosen);
        }
        co_return;
    }
    if (!playlist.items.isEmpty()) {
        hooks_.playFromTop(playlist);
        co_return;
    }
    if (!session_.credentials().isConfigured()) {
        co_return;
    }
    connection_.setLoading(true);
    const quint64 generation = serverGeneration_;
    const SubsonicResult<SubsonicPlaylistDetail> detail = co_await connection_.client().getPlaylist(playlist.id);
    if (lifetime.stop_requested()) {
        co_return;
    }
    if (generation != serverGeneration_) {
        connection_.setLoading(false);
        co_return;
    }
    if (!detail) {
        connection_.setConnectionState(ConnectionState::error(detail.error().description()));
        connection_.log(QStringLiteral("subsonic: playlist play failed"));
        connection_.setLoading(false);
        co_return;
    }
    const QList<SubsonicSong> entries = detail->entry.value_or(QList<SubsonicSong>());
    ingestSongMetadata(entries);
    Playlist updated = LP::makeSyntheticPlaylist(playlist.id, detail->name, entries, nowSeconds(clock_));
    updated.thumbnailURL = playlist.thumbnailURL;
    replacePlaylistByID(updated);
    // Cancelling is tested after the songs are stored, so a cancelled call still leaves the
    // playlist filled for the next time.
    if (!updated.items.isEmpty() && !cancel.stop_requested()) {
        hooks_.playFromTop(updated);
    }
    connection_.setLoading(false);
}

// Does nothing until a refresh of the Library list has set libraryHasMore_, which starts out
// false.
QCoro::Task<> SubsonicLibrary::loadMoreLibrary()
{
    // One page at a time: a second call during the await would ask with the same offset and
    // receive the same songs.
    if (!libraryHasMore_ || libraryLoadingMore_) {
        co_return;
    }
    const auto found = std::find_if(playlists_.cbegin(), playlists_.cend(),
                                    [](const Playlist& p) { return p.id == LP::libraryID; });
    if (found == playlists_.cend()) {
        co_return;
    }
    Playlist copy = *found;
    // Every later exit except the one for a destroyed object has to clear this flag; left set, it
    // would block all further paging.
    libraryLoadingMore_ = true;
    emit libraryChanged();
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 generation = serverGeneration_;
    const SubsonicResult<QList<SubsonicSong>> page =
        co_await connection_.client().searchSongs(QString(), libraryPageSize, libraryOffset_);
    if (lifetime.stop_requested()) {
        co_return;
    }
    if (generation != serverGeneration_) {
        libraryLoadingMore_ = false;
        emit libraryChanged();
        co_return;
    }
    if (!page) {
        // A failed page ends paging rather than inviting another attempt straight away. The next
        // successful refresh of the Library list works the flag out anew.
        libraryHasMore_ = false;
        connection_.log(QStringLiteral("subsonic: library page fetch failed"));
    } else if (page->isEmpty()) {
        libraryHasMore_ = false;
    } else {
        const int n = int(page->size());
        ingestSongMetadata(*page);
        // Append to the library entry as it is now, so that a load that
        // replaced it meanwhile is not undone by this page.
        for (const Playlist& current : playlists_) {
            if (current.id == LP::libraryID) {
                copy = current;
                break;
            }
        }
        LP::appendNewTracks(copy.items, *page, libraryTrackIDs_);
        // The offset counts songs received, not tracks appended, because it is a position in the
        // server's results. From 1200, a page of 250 moves it to 1450 and paging goes on; a page
        // of 40 moves it to 1240 and ends it.
        libraryOffset_ += n;
        libraryHasMore_ = n >= libraryPageSize;
        replacePlaylistByID(copy);
        // The selection is its own copy and would otherwise keep showing the list without the new
        // page.
        if (selectedPlaylist_ && selectedPlaylist_->id == LP::libraryID) {
            setSelectedPlaylist(copy);
        }
    }
    libraryLoadingMore_ = false;
    emit libraryChanged();
}

} // namespace larkspin
