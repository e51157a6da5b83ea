// The library page's selection and play operations: opening and closing a
// list of the active source, pinning a row's source, playing a track, a list,
// a search result, a Spotify favourite or a recent on the row's own source,
// and the header's and playlist rows' actions.

#include "ui/librarypage/LibraryPageModel.h"

#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/chrome/PanelState.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/LibrarySources.h"

namespace larkspin {

namespace P = LibraryPagePolicy;

namespace {

// Wraps loose tracks in a Playlist so that they can go through play calls that expect one. The
// time is in seconds: callers divide the clock's milliseconds, so 1500 ms arrives as 1.5.
Playlist transientPlaylist(const char* id, const QString& title, const QList<Track>& items, double now)
{
    Playlist p;
    p.id = QString::fromLatin1(id);
    p.title = title;
    p.fetchedAt = now;
    p.items = items;
    return p;
}

} // namespace

// ---- selection

void LibraryPageModel::selectPlaylist(const Playlist& playlist)
{
    // The selection lives in the active source's library, not in this model, so the page shows it
    // only after the scheduled refresh.
    library().select(playlist);
    scheduleRefresh();
}

void LibraryPageModel::clearSelection()
{
    library().clearSelection();
    scheduleRefresh();
}

// Makes the source of a played row the active one. Once it returns, a bare library() call may mean
// a different source than before, which is why the play methods below name their origin
// explicitly.
void LibraryPageModel::pinActiveSource(PlaybackSource to)
{
    const PlaybackSource from = source();
    // Returning early keeps a play on the active source from writing the setting and logging a
    // switch that did not happen.
    if (from == to) {
        return;
    }
    log(QStringLiteral("playlist tap pinned source ") + toString(from) + QStringLiteral(" -> ") + toString(to));
    s_.settings.setPlaybackSource(to);
}

// ---- play operations

void LibraryPageModel::playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    // An earlier list start may still be running in playTask_; it is cancelled first so that it
    // does not compete with this track.
    playTask_.cancel();
    const PlaybackSource origin = rowOrigin(playlist, track);
    pinActiveSource(origin);
    library(origin).playTrack(track, playlist, playlistIndex);
}

void LibraryPageModel::playPlaylist(const Playlist& playlist)
{
    playTask_.cancel();
    // Without a track, the origin is judged from the list alone, whereas playTrack also passes the
    // row's track.
    const PlaybackSource origin = rowOrigin(playlist, std::nullopt);
    pinActiveSource(origin);
    LibrarySource* on = &library(origin);
    // The list is copied into the task because the caller's reference may be gone before the work
    // ends. The source is held by plain pointer, so it has to outlive the task.
    playTask_.replace([on, playlist](std::stop_token stop) { return on->playPlaylist(playlist, stop); });
}

void LibraryPageModel::playSearchResult(int index, const QList<Track>& results)
{
    // Checked before the cancel, so a stale or wrong index leaves a start already in progress
    // alone.
    if (index < 0 || index >= results.size()) {
        return;
    }
    playTask_.cancel();
    const PlaybackSource src = source();
    pinActiveSource(src);
    log(QStringLiteral("queue track-set source=") + toString(src) + QStringLiteral(" reason=search-result index=") +
        QString::number(index) + QStringLiteral(" count=") + QString::number(results.size()));
    // The whole result list goes along with the index, so the source receives the clicked track
    // together with its neighbours.
    const Playlist search = transientPlaylist(P::searchPlaylistID, QStringLiteral("Search"), results,
                                              double(s_.clock.nowMs()) / 1000.0);
    LibrarySource* on = &library(src);
    // Lets the source report a status line while it works; an empty optional removes the line. It
    // captures this, so the model must outlive the task that holds it.
    const auto showLine = [this](std::optional<QString> line) {
        search_.setMessage(std::move(line));
        scheduleRefresh();
    };
    playTask_.replace([on, search, index, showLine](std::stop_token stop) {
        return on->playSearchResult(search, index, showLine, stop);
    });
}

void LibraryPageModel::playServerMatches(const QList<Track>& matches, int start)
{
    playTask_.cancel();
    pinActiveSource(PlaybackSource::subsonic);
    log(QStringLiteral("queue track-set source=subsonic reason=server-match index=") + QString::number(start) +
        QStringLiteral(" count=") + QString::number(matches.size()));
    // Runs on Subsonic directly and outside playTask_. The start index is handed on as given, so
    // the caller owes one that lies within matches.
    library(PlaybackSource::subsonic)
        .playQueue(transientPlaylist(P::searchPlaylistID, QStringLiteral("Search"), matches,
                                     double(s_.clock.nowMs()) / 1000.0),
                   start);
}

void LibraryPageModel::playSpotifyFavorite(const Track& track, const std::optional<Playlist>& playlist)
{
    pinActiveSource(PlaybackSource::spotify);
    // A missing list becomes a default Playlist without tracks, so the source gets only the single
    // track to go by.
    library(PlaybackSource::spotify).playTrack(track, playlist.value_or(Playlist{}), std::nullopt);
}

void LibraryPageModel::playRecent(const RecentTrack& recent)
{
    playTask_.cancel();
    const PlaybackSource origin = P::recentOrigin(recent);
    QList<RecentTrack> same;
    // Keeps only recents of the clicked one's source, because the queue is handed to a single
    // library. With Spotify a, YouTube b and Spotify c, a click on c gives the list a, c.
    for (const RecentTrack& r : recentItems()) {
        if (P::recentOrigin(r) == origin) {
            same.append(r);
        }
    }
    // The position has to be found again in the filtered list: in that example c moves from index
    // 2 to 1. If the ID is not found, playback starts with the first entry.
    int start = 0;
    for (int i = 0; i < same.size(); ++i) {
        if (same[i].id == recent.id) {
            start = i;
            break;
        }
    }
    QList<Track> tracks;
    for (const RecentTrack& r : same) {
        tracks.append(P::recentAsTrack(r, origin));
    }
    // True only when no recent matched the origin (0 >= 0). Leaving before the pin keeps the
    // active source unchanged.
    if (start >= tracks.size()) {
        return;
    }
    pinActiveSource(origin);
    const Playlist recents = transientPlaylist(P::recentsPlaylistID, QStringLiteral("Recently played"), tracks,
                                               double(s_.clock.nowMs()) / 1000.0);
    library(origin).playQueue(recents, start);
}

bool LibraryPageModel::reorderPlaylistTrack(const QString& draggedID, const QString& beforeID, const Playlist& playlist)
{
    // The policy returns the complete new order, or nothing when the drag amounts to no valid
    // move. The library therefore gets the full ID list, not a single displacement.
    const auto ids = P::reorderedTrackIDs(playlist, draggedID, beforeID);
    if (!ids) {
        return false;
    }
    return library().reorder(playlist.id, *ids);
}

// ---- header

void LibraryPageModel::back()
{
    switch (P::backAction(upNextOpen_, selectedPlaylist().has_value(), browsingSubsonic())) {
    case P::BackAction::closeUpNext:
        setUpNextOpen(false);
        break;
    case P::BackAction::closePlaylist:
        // Goes through the model's own clearSelection so that the refresh is scheduled along with
        // it.
        clearSelection();
        break;
    case P::BackAction::browseBack:
        s_.subsonic->library().browseBack();
        break;
    case P::BackAction::none:
        break;
    }
}

void LibraryPageModel::clearUpNext()
{
    s_.queue.clear();
    setUpNextOpen(false);
}

void LibraryPageModel::refreshPlaylists()
{
    // Music is the only source with its own path here; a refresh under any other source reloads
    // the YouTube library.
    if (source() == PlaybackSource::music) {
        s_.music.loadPlaylists();
        return;
    }
    YouTubeLibraryAccess* youtube = &s_.youtube;
    [](YouTubeLibraryAccess* y) -> QCoro::Task<> { co_await y->refresh(); }(youtube);
}

void LibraryPageModel::disconnectYouTube()
{
    YouTubeLibraryAccess* youtube = &s_.youtube;
    // The coroutine starts at once and its task is discarded, so this method can return while the
    // confirmation is still open.
    [](YouTubeLibraryAccess* y) -> QCoro::Task<> { co_await y->confirmAndSignOut(); }(youtube);
}

void LibraryPageModel::togglePin()
{
    s_.panelState.setPinned(!s_.panelState.isPinned());
}

void LibraryPageModel::toggleRecents()
{
    s_.settings.setRecentsEnabled(!s_.settings.recentsEnabled());
}

void LibraryPageModel::openSettings()
{
    if (s_.openSettings) {
        s_.openSettings();
    }
}

void LibraryPageModel::close()
{
    s_.panelState.showPlayer(true);
}

void LibraryPageModel::exitCommand()
{
    close();
}

// ---- library list

void LibraryPageModel::openUpNext()
{
    setUpNextOpen(true);
}

void LibraryPageModel::openPlaylist(const QString& playlistID)
{
    // Web playlists are recognised by prefix and matched by rebuilding prefix plus ID for each
    // known list. A prefixed ID without a match ends here and is not tried against
    // libraryPlaylist.
    if (source() == PlaybackSource::spotify && playlistID.startsWith(QLatin1String(P::spotifyWebPlaylistPrefix))) {
        for (const auto& p : s_.spotify.playlists()) {
            if (QLatin1String(P::spotifyWebPlaylistPrefix) + p.id == playlistID) {
                selectPlaylist(s_.spotify.playlistModel(p));
                return;
            }
        }
        return;
    }
    if (const auto p = libraryPlaylist(playlistID)) {
        selectPlaylist(*p);
    }
}

void LibraryPageModel::playlistControl(const QString& playlistID)
{
    const auto playlist = libraryPlaylist(playlistID);
    if (!playlist) {
        return;
    }
    // Read once, so the tests below all judge the same moment of playback.
    const P::NowPlayingReading np = nowPlayingReading();
    if (playlistID == QLatin1String(P::spotifyFavoritesID) || playlistID == QLatin1String(P::spotifyLikedID)) {
        if (P::playlistContainsNowPlaying(np, *playlist)) {
            s_.nowPlaying.send(PlayerAction::toggle);
        } else if (!playlist->items.isEmpty()) {
            const bool favourites = playlistID == QLatin1String(P::spotifyFavoritesID);
            // Only Favourites is passed on as a list; from Liked the first track starts without
            // list context.
            playSpotifyFavorite(playlist->items.first(), favourites ? std::optional(*playlist) : std::nullopt);
        }
        return;
    }
    const bool explicitly = P::playlistExplicitlyActive(np, playlistID);
    const bool playing = P::shouldToggleTransport(np, explicitly);
    // Favourites, the Music library and Music playlists decide by a running
    // list; the other playlists by a playing one.
    const bool byExplicit = source() == PlaybackSource::music || playlistID == favoritesPlaylist().id;
    // Music lists and Favourites toggle whenever they are the running list, so pressing the
    // control on one does not start it over.
    if (byExplicit ? explicitly : playing) {
        s_.nowPlaying.send(PlayerAction::toggle);
    } else {
        playPlaylist(*playlist);
    }
}

void LibraryPageModel::exitPlaylist()
{
    library().exitPlaylist();
    scheduleRefresh();
}

void LibraryPageModel::clearRecents()
{
    s_.recents.clear();
}

void LibraryPageModel::recentClicked(int index)
{
    // The index comes from a drawn row, and the list may have become shorter since.
    if (index >= 0 && index < recentItems_.size()) {
        playRecent(recentItems_[index]);
    }
}

void LibraryPageModel::recentQueue(int index, bool next)
{
    if (index < 0 || index >= recentItems_.size()) {
        return;
    }
    const PlaybackSource origin = P::recentOrigin(recentItems_[index]);
    // A recent is queued under its own source, not the active one, and without pinning. Sources
    // the queue does not accept are dropped without a flash.
    if (!s_.queue.canEnqueue(origin)) {
        return;
    }
    const Track t = P::recentAsTrack(recentItems_[index], origin);
    next ? s_.queue.enqueueNext(t, origin) : s_.queue.enqueueLast(t, origin);
    // The flash key is built from the position, so the recent at index 3 flashes as "recent-3".
    flashQueued(QStringLiteral("recent-%1").arg(index));
}

void LibraryPageModel::authorizeAppleMusic()
{
    if (s_.music.status() != MusicLibraryAccess::AppleMusicStatus::notDetermined) {
        if (s_.music.canOpenPrivacySettings()) {
            s_.music.openPrivacySettings();
        }
        return;
    }
    MusicLibraryAccess* music = &s_.music;
    // The text tells the access layer where the request came from; the search flow passes its own
    // label instead.
    [](MusicLibraryAccess* m) -> QCoro::Task<> { co_await m->requestAuthorization(QStringLiteral("unspecified")); }(music);
}

void LibraryPageModel::signInGoogle()
{
    s_.youtube.signIn();
}

void LibraryPageModel::cancelSignIn()
{
    s_.youtube.cancelSignIn();
}

void LibraryPageModel::reconnectSpotify()
{
    s_.spotify.connectLibrary();
}

void LibraryPageModel::openSpotifyPlaylist(const QString& webPlaylistID)
{
    s_.spotify.openPlaylist(QStringLiteral("spotify:playlist:") + webPlaylistID);
}

} // namespace larkspin
