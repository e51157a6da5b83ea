// The library page's selection and play operations: opening and closing a
// list of the active source, pinning a row's source, playing a track, a list,
// a search result, a Spotify favourite or a recent on the row's own source,
// and the header's and playlist rows' actions.

#include "ui/librarypage/LibraryPageModel.h"

#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
#include "nowplaying/NowPlayingService.h"
#include "search/QuickSearchPlayback.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/chrome/PanelState.h"
#include "ui/librarypage/LibraryPageSources.h"

namespace larkspin {

namespace P = LibraryPagePolicy;

namespace {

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
    switch (source()) {
    case PlaybackSource::youtube: {
        bool listed = false;
        for (const Playlist& p : s_.youtube.playlists()) {
            listed = listed || p.id == playlist.id;
        }
        if (!listed) {
            s_.youtube.registerCustomPlaylistIfNeeded(playlist);
        }
        s_.youtube.setSelectedPlaylist(playlist);
        break;
    }
    case PlaybackSource::music:
        s_.music.select(playlist);
        break;
    case PlaybackSource::subsonic:
        if (s_.subsonic) {
            s_.subsonic->select(playlist);
        }
        break;
    case PlaybackSource::localFiles:
        s_.localFiles.select(playlist);
        break;
    case PlaybackSource::spotify:
        if (playlist.id == QLatin1String(P::spotifyLikedID)) {
            spotifySelection_ = SpotifySelection::liked;
            s_.spotify.loadLikedSongsIfNeeded();
        } else if (playlist.id.startsWith(QLatin1String(P::spotifyWebPlaylistPrefix))) {
            spotifySelection_ = SpotifySelection::webPlaylist;
            spotifyWebPlaylistID_ = playlist.id.mid(qsizetype(qstrlen(P::spotifyWebPlaylistPrefix)));
            for (const auto& p : s_.spotify.playlists()) {
                if (p.id == spotifyWebPlaylistID_) {
                    s_.spotify.loadPlaylistTracksIfNeeded(p);
                    break;
                }
            }
        } else {
            spotifySelection_ = SpotifySelection::favourites;
        }
        break;
    }
    scheduleRefresh();
}

void LibraryPageModel::clearSelection()
{
    switch (source()) {
    case PlaybackSource::youtube:
        s_.youtube.setSelectedPlaylist(std::nullopt);
        break;
    case PlaybackSource::music:
        s_.music.clearSelection();
        break;
    case PlaybackSource::subsonic:
        if (s_.subsonic) {
            s_.subsonic->setSelectedPlaylist(std::nullopt);
        }
        break;
    case PlaybackSource::localFiles:
        s_.localFiles.setSelectedPlaylist(std::nullopt);
        break;
    case PlaybackSource::spotify:
        spotifySelection_ = SpotifySelection::none;
        break;
    }
    scheduleRefresh();
}

void LibraryPageModel::pinActiveSource(PlaybackSource to)
{
    const PlaybackSource from = source();
    if (from == to) {
        return;
    }
    log(QStringLiteral("playlist tap pinned source ") + toString(from) + QStringLiteral(" -> ") + toString(to));
    s_.settings.setPlaybackSource(to);
}

// ---- play operations

void LibraryPageModel::playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    playTask_.cancel();
    const PlaybackSource origin = rowOrigin(playlist, track);
    pinActiveSource(origin);
    const QString index = P::indexText(playlistIndex);
    const auto trackSet = [&](const char* source, bool withTrack) {
        log(QStringLiteral("queue track-set source=") + QLatin1String(source) + QStringLiteral(" playlist=") + playlist.id +
            (withTrack ? QStringLiteral(" track=") + track.id : QString()) + QStringLiteral(" index=") + index +
            QStringLiteral(" reason=playlist-track-tap"));
    };
    switch (origin) {
    case PlaybackSource::music:
        trackSet("music", true);
        s_.music.play(track, playlist, playlistIndex);
        return;
    case PlaybackSource::subsonic:
        trackSet("subsonic", true);
        if (s_.subsonic) {
            s_.subsonic->activatePlaylist(playlist, track, playlistIndex);
            s_.subsonic->playCurrentTrack(std::nullopt);
        }
        return;
    case PlaybackSource::spotify:
        playSpotifyFavorite(track, playlist);
        return;
    case PlaybackSource::localFiles:
        trackSet("local_files", false);
        s_.localFiles.play(track, playlist, playlistIndex);
        return;
    case PlaybackSource::youtube:
        break;
    }
    // The running Up Next overlay keeps its run when the tapped song is in it.
    const auto running = s_.youtube.activePlaylist();
    if (s_.youtube.isQueueOverlayActive() && s_.youtube.queueSourcePlaylistId() == playlist.id && running) {
        for (int k = 0; k < running->items.size(); ++k) {
            const Track& item = running->items[k];
            if (item.id == track.id || (!track.videoID.isEmpty() && item.videoID == track.videoID)) {
                log(QStringLiteral("queue track-set source=youtube playlist=") + running->id + QStringLiteral(" index=") +
                    QString::number(k) + QStringLiteral(" reason=same-list-tap-keeps-run"));
                s_.youtube.activatePlaylist(*running, item, k);
                s_.nowPlaying.play(QuickSearchPlayback::youtubeURL(item));
                return;
            }
        }
    }
    trackSet("youtube", true);
    s_.youtube.activatePlaylist(playlist, track, playlistIndex);
    s_.nowPlaying.play(QuickSearchPlayback::youtubeURL(track));
}

void LibraryPageModel::playPlaylist(const Playlist& playlist)
{
    playTask_.cancel();
    const PlaybackSource origin = rowOrigin(playlist, std::nullopt);
    pinActiveSource(origin);
    const auto start = [&](const char* source) {
        log(QStringLiteral("queue start source=") + QLatin1String(source) + QStringLiteral(" playlist=") + playlist.id +
            QStringLiteral(" reason=playlist-row-play"));
    };
    switch (origin) {
    case PlaybackSource::music:
        start("music");
        s_.music.playPlaylist(playlist);
        return;
    case PlaybackSource::subsonic:
        start("subsonic");
        if (SubsonicStore* subsonic = s_.subsonic) {
            playTask_.replace([subsonic, playlist](std::stop_token stop) {
                return subsonic->playPlaylistEnsuringLoaded(playlist, stop);
            });
        }
        return;
    case PlaybackSource::spotify:
        return;
    case PlaybackSource::localFiles:
        start("local_files");
        if (!playlist.items.isEmpty()) {
            s_.localFiles.play(playlist.items.first(), playlist, 0);
        }
        return;
    case PlaybackSource::youtube:
        playTask_.replace([this, playlist](std::stop_token stop) -> QCoro::Task<> {
            const std::optional<Playlist> resolved = co_await s_.youtube.resolvePlayablePlaylist(playlist);
            if (stop.stop_requested()) {
                co_return;
            }
            if (!resolved || resolved->items.isEmpty()) {
                log(QStringLiteral("queue start skipped source=youtube playlist=") + playlist.id +
                    QStringLiteral(" reason=no-playable-tracks"));
                co_return;
            }
            log(QStringLiteral("queue start source=youtube playlist=") + resolved->id +
                QStringLiteral(" reason=playlist-row-play"));
            s_.youtube.activatePlaylist(*resolved, resolved->items.first(), std::nullopt);
            s_.nowPlaying.play(QuickSearchPlayback::youtubeURL(resolved->items.first()));
        });
        return;
    }
}

void LibraryPageModel::playSearchResult(int index, const QList<Track>& results)
{
    if (index < 0 || index >= results.size()) {
        return;
    }
    playTask_.cancel();
    const Track track = results[index];
    const PlaybackSource src = source();
    pinActiveSource(src);
    log(QStringLiteral("queue track-set source=") + toString(src) + QStringLiteral(" reason=search-result index=") +
        QString::number(index) + QStringLiteral(" count=") + QString::number(results.size()));
    const double now = double(s_.clock.nowMs()) / 1000.0;
    switch (src) {
    case PlaybackSource::music:
        if (track.id.startsWith(QLatin1String("amcat:")) || track.id.startsWith(QLatin1String("amlib:"))) {
            playTask_.replace([this, track, results](std::stop_token stop) -> QCoro::Task<> {
                const std::optional<QString> line = co_await s_.music.playRow(track, results);
                if (stop.stop_requested()) {
                    co_return;
                }
                globalSearchMessage_ = line && !line->isEmpty() ? line : std::nullopt;
                scheduleRefresh();
            });
            return;
        }
        {
            log(QStringLiteral("music route=applescript play index=") + QString::number(index) +
                    QStringLiteral(" count=") + QString::number(results.size()) + QStringLiteral(" reason=search-result"),
                QStringLiteral("music"));
            const Playlist search = transientPlaylist(P::searchPlaylistID, QStringLiteral("Search"), results, now);
            s_.music.setCustomPlaylist(search);
            s_.music.play(track, search, index);
        }
        return;
    case PlaybackSource::subsonic:
        if (s_.subsonic) {
            s_.subsonic->playQueue(results, index, QStringLiteral("Search"));
        }
        return;
    case PlaybackSource::spotify:
        playSpotifyFavorite(track, std::nullopt);
        return;
    case PlaybackSource::localFiles:
        s_.localFiles.playQueue(results, index, QStringLiteral("Search"));
        return;
    case PlaybackSource::youtube: {
        const Playlist search = transientPlaylist(P::searchPlaylistID, QStringLiteral("Search"), results, now);
        s_.youtube.setCustomPlaylist(search);
        s_.youtube.activatePlaylist(search, track, index);
        s_.nowPlaying.play(QuickSearchPlayback::youtubeURL(track));
        return;
    }
    }
}

void LibraryPageModel::playSpotifyFavorite(const Track& track, const std::optional<Playlist>& playlist)
{
    pinActiveSource(PlaybackSource::spotify);
    if (source() == PlaybackSource::spotify && s_.spotify.isTransportUnavailable()) {
        return;
    }
    if (playlist && playlist->items.size() >= 2) {
        for (int k = 0; k < playlist->items.size(); ++k) {
            if (playlist->items[k].id == track.id) {
                s_.spotify.startQueue(playlist->items, k, playlist->title);
                return;
            }
        }
    }
    s_.spotify.clearQueue(QStringLiteral("single-track-tap"));
    s_.spotify.playTrack(track);
}

void LibraryPageModel::playRecent(const RecentTrack& recent)
{
    playTask_.cancel();
    const PlaybackSource origin = P::recentOrigin(recent);
    QList<RecentTrack> same;
    for (const RecentTrack& r : recentItems()) {
        if (P::recentOrigin(r) == origin) {
            same.append(r);
        }
    }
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
    if (start >= tracks.size()) {
        return;
    }
    const Track track = tracks[start];
    pinActiveSource(origin);
    const QString title = QStringLiteral("Recently played");
    const Playlist recents = transientPlaylist(P::recentsPlaylistID, title, tracks, double(s_.clock.nowMs()) / 1000.0);
    switch (origin) {
    case PlaybackSource::youtube:
        s_.youtube.setCustomPlaylist(recents);
        s_.youtube.activatePlaylist(recents, track, start);
        s_.nowPlaying.play(QuickSearchPlayback::youtubeURL(track));
        return;
    case PlaybackSource::music:
        s_.music.setCustomPlaylist(recents);
        s_.music.play(track, recents, start);
        return;
    case PlaybackSource::subsonic:
        if (s_.subsonic) {
            s_.subsonic->playQueue(tracks, start, title);
        }
        return;
    case PlaybackSource::spotify:
        if (source() == PlaybackSource::spotify && s_.spotify.isTransportUnavailable()) {
            return;
        }
        s_.spotify.startQueue(tracks, start, title);
        return;
    case PlaybackSource::localFiles:
        s_.localFiles.playQueue(tracks, start, title);
        return;
    }
}

bool LibraryPageModel::reorderPlaylistTrack(const QString& draggedID, const QString& beforeID, const Playlist& playlist)
{
    const auto ids = P::reorderedTrackIDs(playlist, draggedID, beforeID);
    if (!ids) {
        return false;
    }
    switch (source()) {
    case PlaybackSource::youtube:
        s_.youtube.applyUserReorder(playlist.id, *ids);
        return true;
    case PlaybackSource::music:
        s_.music.applyUserReorder(playlist.id, *ids);
        return true;
    case PlaybackSource::subsonic:
    case PlaybackSource::spotify:
    case PlaybackSource::localFiles:
        return false;
    }
    return false;
}

// ---- header

void LibraryPageModel::back()
{
    switch (P::backAction(upNextOpen_, selectedPlaylist().has_value(), browsingSubsonic())) {
    case P::BackAction::closeUpNext:
        setUpNextOpen(false);
        break;
    case P::BackAction::closePlaylist:
        clearSelection();
        break;
    case P::BackAction::browseBack:
        s_.subsonic->browseBack();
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
    const P::NowPlayingReading np = nowPlayingReading();
    if (playlistID == QLatin1String(P::spotifyFavoritesID) || playlistID == QLatin1String(P::spotifyLikedID)) {
        if (P::playlistContainsNowPlaying(np, *playlist)) {
            s_.nowPlaying.send(PlayerAction::toggle);
        } else if (!playlist->items.isEmpty()) {
            const bool favourites = playlistID == QLatin1String(P::spotifyFavoritesID);
            playSpotifyFavorite(playlist->items.first(), favourites ? std::optional(*playlist) : std::nullopt);
        }
        return;
    }
    const bool explicitly = P::playlistExplicitlyActive(np, playlistID);
    const bool playing = P::shouldToggleTransport(np, explicitly);
    // Favourites, the Music library and Music playlists decide by a running
    // list; the other playlists by a playing one.
    const bool byExplicit = source() == PlaybackSource::music || playlistID == favoritesPlaylist().id;
    if (byExplicit ? explicitly : playing) {
        s_.nowPlaying.send(PlayerAction::toggle);
    } else {
        playPlaylist(*playlist);
    }
}

void LibraryPageModel::exitPlaylist()
{
    if (source() == PlaybackSource::music) {
        s_.music.deactivatePlayback(QStringLiteral("manual-exit"));
        return;
    }
    // Each source's own run ends: Subsonic and local files stop theirs.
    switch (source()) {
    case PlaybackSource::subsonic:
        if (s_.subsonic) {
            s_.subsonic->deactivatePlaylistPlayback();
        }
        break;
    case PlaybackSource::localFiles:
        s_.localFiles.deactivatePlaylistPlayback();
        break;
    default:
        s_.youtube.deactivatePlaylistPlayback(QStringLiteral("manual-exit"));
        break;
    }
    scheduleRefresh();
}

void LibraryPageModel::clearRecents()
{
    s_.recents.clear();
}

void LibraryPageModel::recentClicked(int index)
{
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
    if (!s_.queue.canEnqueue(origin)) {
        return;
    }
    const Track t = P::recentAsTrack(recentItems_[index], origin);
    next ? s_.queue.enqueueNext(t, origin) : s_.queue.enqueueLast(t, origin);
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
