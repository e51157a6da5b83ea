// The library page's header actions and the library list's row actions.

#include "ui/librarypage/LibraryPageModel.h"

#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "sources/profile/SourceProfile.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/chrome/PanelState.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/LibrarySource.h"

namespace larkspin {

namespace P = LibraryPagePolicy;

// ---- header

void LibraryPageModel::back()
{
    // At most one layer closes per call: the policy sees all three states together and picks which
    // one gives way.
    switch (P::backAction(upNextOpen_, selectedPlaylist().has_value(), browsingSubsonic())) {
    case P::BackAction::closeUpNext:
        setUpNextOpen(false);
        break;
    case P::BackAction::closePlaylist:
        plays_.clearSelection();
        break;
    case P::BackAction::browseBack:
        // The pointer is used without a null check, so the policy may answer browseBack only when
        // browsingSubsonic() was true.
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
    // Sources without this flag all fall through to the YouTube refresh below, whichever source is
    // active.
    if (profileOf(source()).refreshesListsOnDemand) {
        s_.music.loadPlaylists();
        return;
    }
    YouTubeLibraryAccess* youtube = &s_.youtube;
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures would die with the temporary lambda at the end of this statement. The task is
    // dropped, so no caller learns when the refresh ends.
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
    if (const auto p = libraryPlaylist(playlistID)) {
        plays_.selectPlaylist(*p);
    }
}

void LibraryPageModel::playlistControl(const QString& playlistID)
{
    const auto playlist = libraryPlaylist(playlistID);
    if (!playlist) {
        return;
    }
    const P::NowPlayingReading np = nowPlayingReading();
    // These two lists are matched by track, not by running list. With tracks A, B and C, the
    // control toggles the transport while B plays and starts A while an unrelated track plays. An
    // empty list that holds no match does nothing.
    if (playlistID == QLatin1String(P::spotifyFavoritesID) || playlistID == QLatin1String(P::spotifyLikedID)) {
        if (P::playlistContainsNowPlaying(np, *playlist)) {
            s_.nowPlaying.send(PlayerAction::toggle);
        } else if (!playlist->items.isEmpty()) {
            const bool favourites = playlistID == QLatin1String(P::spotifyFavoritesID);
            plays_.playSpotifyFavorite(playlist->items.first(), favourites ? std::optional(*playlist) : std::nullopt);
        }
        return;
    }
    const bool explicitly = P::playlistExplicitlyActive(np, playlistID);
    const bool playing = P::shouldToggleTransport(np, explicitly);
    // Favourites, the Music library and Music playlists decide by a running
    // list; the other playlists by a playing one.
    const bool byExplicit = profileOf(source()).listsRunInItsProgram || playlistID == favoritesPlaylist().id;
    // The two tests differ when the list is the running one but shouldToggleTransport says no: a
    // list judged by explicitly still toggles, while one judged by playing is started again
    // through playPlaylist.
    if (byExplicit ? explicitly : playing) {
        s_.nowPlaying.send(PlayerAction::toggle);
    } else {
        plays_.playPlaylist(*playlist);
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

void LibraryPageModel::authorizeAppleMusic()
{
    // Only an undecided status leads to a request. Any other status, authorized included, opens
    // the privacy settings if that is possible and otherwise does nothing.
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
    // Expects the bare web ID: "abc" becomes "spotify:playlist:abc", and an ID that already
    // carries the prefix would get it twice.
    s_.spotify.openPlaylist(QStringLiteral("spotify:playlist:") + webPlaylistID);
}

} // namespace larkspin
