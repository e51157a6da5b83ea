/*
 * Answers quick search's questions from the app's long-lived stores and carries its play commands
 * to them. The library half keeps no results of its own, so an answer reflects the store at the
 * moment of the call, and a store passed as a null pointer reads as a source that is not
 * connected. Its searches are coroutines that forward the query and, where the types differ,
 * repack the result. The playing half starts a queue in a store's player, hands a YouTube address
 * on in a later turn, or asks the Spotify app. Both halves share one rule for when Spotify cannot
 * play.
 */
#include "app/shell/QuickSearchAdapters.h"

#include "core/async/NextTurn.h"
#include "library/FavoritesStore.h"
#include "library/PlaylistStore.h"
#include "library/RecentHistoryStore.h"
#include "nowplaying/NowPlayingService.h"
#include "sources/music/MusicKitController.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "sources/youtube/YouTubeAPIService.h"

namespace larkspin {

namespace {

// Spotify is the source and its app neither runs, nor starts, nor may be
// started in the background.
bool spotifyCannotPlay(const SettingsStore& settings, const SpotifyAppControl* app)
{
    // With another source selected the answer is false whatever the app does, so callers may ask
    // without checking the source first.
    if (settings.playbackSource() != PlaybackSource::spotify)
        return false;
    // A null app counts as not running. An app still starting up counts as running: with
    // background launch off, isRunning() false and isStartingUp() true, the result is still false.
    const bool running = app && (app->isRunning() || app->isStartingUp());
    return !running && !settings.spotifyBackgroundLaunchEnabled();
}

} // namespace

bool StoreQuickSearchLibrary::youtubeSignedIn() const
{
    return stores_.youtubeAccount && stores_.youtubeAccount->isSignedIn();
}

// Tells whether signing in is possible at all, which is separate from being signed in; without an
// account store both answers are false.
bool StoreQuickSearchLibrary::youtubeCanSignIn() const
{
    return stores_.youtubeAccount && stores_.youtubeAccount->canSignIn();
}

QList<Playlist> StoreQuickSearchLibrary::youtubePlaylists() const
{
    return stores_.youtubeAccount ? stores_.youtubeAccount->playlists() : QList<Playlist>{};
}

QCoro::Task<YouTubeResult<QList<Track>>> StoreQuickSearchLibrary::searchYouTube(QString query, std::stop_token token)
{
    // An empty function means this session has no catalogue to search. That comes back as an error
    // value, so the caller can tell it from a search that found nothing.
    if (!stores_.youtubeCatalogue)
        co_return failWith(YouTubeError::make(YouTubeError::Kind::notAuthorized));
    // The catalogue outlives the panel's model, which drops a late answer.
    YouTubeAPIService& catalogue = stores_.youtubeCatalogue();
    // The query and stop token are taken by value, so the coroutine owns them while suspended, and
    // they are moved on because nothing here reads them again.
    co_return co_await catalogue.search(std::move(query), std::move(token));
}

QList<Track> StoreQuickSearchLibrary::youtubeFavorites() const
{
    // The favourites store keeps a playlist per source; only its items are passed on, without the
    // playlist around them.
    return stores_.favorites.playlist(PlaybackSource::youtube).items;
}

QList<Track> StoreQuickSearchLibrary::spotifyFavorites() const
{
    return stores_.favorites.playlist(PlaybackSource::spotify).items;
}

QList<RecentTrack> StoreQuickSearchLibrary::recentItems() const { return stores_.recents.items(); }

MusicAccessStatus StoreQuickSearchLibrary::appleMusicStatus() const
{
    // Without a controller there is no Music access to ask about, which is reported apart from
    // denied or restricted, where a controller exists but access does not.
    if (!stores_.musicKit) {
        return MusicAccessStatus::unavailable;
    }
    switch (stores_.musicKit->status()) {
    case MusicKitController::Status::notDetermined:
        return MusicAccessStatus::notDetermined;
    case MusicKitController::Status::denied:
        return MusicAccessStatus::denied;
    case MusicKitController::Status::restricted:
        return MusicAccessStatus::restricted;
    case MusicKitController::Status::authorized:
        return MusicAccessStatus::authorized;
    }
    // Reached only by a status outside the four cases above. It falls to restricted, so an unknown
    // value does not grant access.
    return MusicAccessStatus::restricted;
}

std::optional<bool> StoreQuickSearchLibrary::canPlayCatalogContent() const
{
    // An empty optional means the answer is not known, so callers must keep it apart from a
    // definite false.
    return stores_.musicKit ? stores_.musicKit->canPlayCatalogContent() : std::nullopt;
}

QList<Playlist> StoreQuickSearchLibrary::musicPlaylists() const { return stores_.musicLibrary.playlists(); }

QCoro::Task<QuickSearchLibrary::MusicLibrarySearch> StoreQuickSearchLibrary::searchMusicLibrary(QString query)
{
    // The library's answer has its own type, so its two parts are moved into the interface's type.
    // The fallback line travels with the tracks and must not be dropped when the list is empty.
    MusicLibraryAccess::LibrarySearch found = co_await stores_.musicLibrary.searchLibrary(std::move(query));
    co_return MusicLibrarySearch{std::move(found.tracks), std::move(found.fallbackLine)};
}

QCoro::Task<QuickSearchLibrary::MusicCatalogueSearch>
StoreQuickSearchLibrary::searchMusicCatalog(QString query, int limit, QList<Track> excluding)
{
    // The tracks to exclude are handed to the catalogue search itself, so the limit and the
    // exclusion are applied there and the rows are not filtered again here.
    MusicLibraryAccess::CatalogueSearch found =
        co_await stores_.musicLibrary.searchCatalog(std::move(query), limit, std::move(excluding));
    co_return MusicCatalogueSearch{std::move(found.rows), std::move(found.failureLine)};
}

bool StoreQuickSearchLibrary::subsonicConfigured() const
{
    // This looks at the stored credentials, not the session: a server can be configured while
    // subsonicConnection() still says disconnected.
    return stores_.subsonicCredentials && stores_.subsonicCredentials->isConfigured();
}

QuickSearchLibrary::SubsonicConnection StoreQuickSearchLibrary::subsonicConnection() const
{
    if (!stores_.subsonic)
        return SubsonicConnection::disconnected;
    switch (stores_.subsonic->connection().connectionState().kind) {
    // The full qualification is needed, because inside this class the plain name
    // SubsonicConnection means the three-valued enum that quick search reads.
    case larkspin::SubsonicConnection::ConnectionState::Kind::connected:
        return SubsonicConnection::connected;
    case larkspin::SubsonicConnection::ConnectionState::Kind::error:
        return SubsonicConnection::error;
    // Quick search knows three states only, so every kind other than connected and error is shown
    // as disconnected, the same as having no store.
    default:
        return SubsonicConnection::disconnected;
    }
}

QString StoreQuickSearchLibrary::subsonicServerURL() const
{
    return stores_.subsonic ? stores_.subsonic->connection().serverURL() : QString();
}

QList<Playlist> StoreQuickSearchLibrary::subsonicPlaylists() const
{
    return stores_.subsonic ? stores_.subsonic->library().playlists() : QList<Playlist>{};
}

QCoro::Task<QList<Track>> StoreQuickSearchLibrary::searchSubsonic(QString query, int limit)
{
    // A missing store gives an empty list, which the caller cannot tell from a search without
    // hits; subsonicConfigured() and subsonicConnection() carry that difference.
    if (!stores_.subsonic)
        co_return QList<Track>{};
    co_return co_await stores_.subsonic->library().searchLibrary(std::move(query), limit);
}

bool StoreQuickSearchLibrary::spotifyAppRunning() const
{
    // Stricter than the transport check below: an app that is still starting up is not running
    // here, yet it does not make the transport unavailable.
    return stores_.spotifyApp && stores_.spotifyApp->isRunning();
}

bool StoreQuickSearchLibrary::spotifyTransportUnavailable() const
{
    return spotifyCannotPlay(stores_.settings, stores_.spotifyApp);
}

bool StoreQuickSearchLibrary::spotifyLibraryConnected() const
{
    return stores_.spotifyLibrary && stores_.spotifyLibrary->connectionKind() == SpotifyLibraryStore::ConnectionKind::connected;
}

QCoro::Task<std::optional<QList<Track>>> StoreQuickSearchLibrary::searchSpotify(QString query)
{
    // No library gives an empty optional rather than an empty list, so "could not search" stays
    // distinct from "found nothing".
    if (!stores_.spotifyLibrary)
        co_return std::nullopt;
    co_return co_await stores_.spotifyLibrary->searchOnce(std::move(query));
}

bool StoreQuickSearchLibrary::localFilesConfigured() const { return stores_.localFiles.isConfigured(); }

TrackPicks StoreQuickSearchLibrary::searchLocalFiles(const QString& query)
{
    // The hits are held as indices beside the whole track list rather than as copied tracks, so
    // they make sense only with the list they were found in.
    const QList<qsizetype>& hits = stores_.localFiles.search(query);
    return {stores_.localFiles.tracks(), hits};
}

void LocalFilesQueuePlayback::playQueue(const QList<Track>& tracks, int startIndex, const std::optional<QString>& title)
{
    // The store's own player takes the list, the start index and the title unchanged; no bounds
    // are checked here, so startIndex must suit tracks.
    store_.player().playQueue(tracks, startIndex, title);
}

void SubsonicQueuePlayback::playQueue(const QList<Track>& tracks, int startIndex, const std::optional<QString>& title)
{
    // The Subsonic store is optional, so without one the command does nothing and reports nothing.
    if (store_)
        store_->player().playQueue(tracks, startIndex, title);
}

CoordinatorQuickSearchNowPlaying::CoordinatorQuickSearchNowPlaying(NowPlayingService& nowPlaying,
                                                                   SpotifyAppControl* spotifyApp,
                                                                   SettingsStore& settings)
    : nowPlaying_(&nowPlaying), spotifyApp_(spotifyApp), settings_(settings)
{
}

bool CoordinatorQuickSearchNowPlaying::isSpotifyTransportUnavailable() const
{
    return spotifyCannotPlay(settings_, spotifyApp_);
}

// The unnamed flag, which says whether autoplay may take focus, has no effect here.
void CoordinatorQuickSearchNowPlaying::playYouTube(const QString& url, bool)
{
    if (!nowPlaying_)
        return;
    // The coordinator hears of the source switch on its next turn; the
    // address follows it there.
    const QPointer<NowPlayingService> nowPlaying = nowPlaying_;
    // The address is copied into the closure because the caller's reference may end before the
    // next turn. The pointer is tested again there, as the service can be destroyed in between.
    onNextTurn(nowPlaying_.data(), [nowPlaying, url] {
        if (nowPlaying)
            nowPlaying->play(url);
    });
}

void CoordinatorQuickSearchNowPlaying::playSpotifyTrack(const QString& uri, const QString&, const QString&,
                                                        const QString&)
{
    // Only the address is used; title, artist and artwork are ignored. Without an app the command
    // does nothing.
    if (!spotifyApp_)
        return;
    SpotifyAppControl::LaunchIntent intent;
    intent.kind = SpotifyAppControl::LaunchIntent::Kind::play;
    intent.uri = uri;
    // The intent carries the address too, so the app control knows what was asked for even when it
    // answers false. The track is played directly from here only on true.
    if (spotifyApp_->ensureRunningForUserIntent(intent))
        spotifyApp_->playTrack(uri);
}

} // namespace larkspin
