#include "app/shell/CoordinatorWiring.h"

#include "app/shell/ArtworkAdapters.h"
#include "app/shell/MusicWiring.h"
#include "sources/music/MusicKitPlaybackEngine.h"
#include "app/shell/ScrobbleWiring.h"
#include "app/shell/SpotifyWiring.h"
#include "app/shell/YouTubeBridgeWiring.h"
#include "artwork/ArtworkService.h"
#include "core/AppConfig.h"
#include "core/AppNotifications.h"
#include "nowplaying/MediaRemoteFallback.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/SystemNowPlayingScrobbler.h"
#include "nowplaying/drivers/LocalFilesDriver.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "nowplaying/drivers/SpotifyDriver.h"
#include "nowplaying/drivers/SubsonicDriver.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "platform/linux/MprisNowPlaying.h"
#include "platform/linux/SysfsPowerStatus.h"
#include "scrobbling/ScrobbleStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/music/MusicController.h"
#include "sources/music/MusicKitController.h"
#include "sources/music/MusicLibraryService.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/spotify/SpotifyQueueStore.h"

namespace larkspin {

namespace {

QCoro::Task<void> pauseMusicIfPlaying(MusicAppControl& music)
{
    co_await music.pauseIfPlaying();
}

// The Music artwork chain's sources, as coroutines of their own so that
// nothing they use lives in a lambda a lookup could outlast.
QCoro::Task<std::optional<QString>> catalogueArtwork(MusicKitController* controller, QString title, QString artist,
                                                     QString album, int size)
{
    const std::optional<MusicKitController::ArtworkLink> link = co_await controller->fetchArtwork(
        std::move(title), artist.isEmpty() ? std::nullopt : std::optional(artist),
        album.isEmpty() ? std::nullopt : std::optional(album), size);
    co_return link ? std::optional(link->url) : std::nullopt;
}

QCoro::Task<std::optional<QString>> ready(std::optional<QString> value) { co_return value; }

QCoro::Task<std::optional<QString>> serviceArtwork(MusicPlaylistArtwork::ArtworkResolve resolve, QString title,
                                                   QString artist)
{
    const std::optional<ArtworkResult> found = co_await resolve(
        std::move(title), artist.isEmpty() ? std::nullopt : std::optional(artist), std::nullopt, false, false, true);
    co_return found && !found->artworkURL.isEmpty() ? std::optional(found->artworkURL) : std::nullopt;
}

MusicArtworkChain::Sources musicArtworkSources(MusicWiring& music, ArtworkService& artwork)
{
    MusicKitController* controller = &music.musicKit();
    MusicLibraryService* library = &music.library();
    return {
        .appleMusicAuthorized = [controller] { return controller->status() == MusicKitController::Status::authorized; },
        .appleMusicArtwork = [controller](QString title, QString artist, QString album, int size) {
            return catalogueArtwork(controller, std::move(title), std::move(artist), std::move(album), size);
        },
        .cachedArtworkURL = [library](QString persistentID) { return ready(library->cachedArtworkURL(persistentID)); },
        .resolveArtworkURL = [library](QString persistentID) { return library->resolveArtworkURL(std::move(persistentID)); },
        .resolveNowPlayingArtworkURL =
            [library](QString persistentID, QString trackKey) {
                return library->resolveNowPlayingArtworkURL(std::move(persistentID), std::move(trackKey));
            },
        .webArtwork = [resolve = ArtworkAdapters::resolve(artwork)](QString title, QString artist) {
            return serviceArtwork(resolve, std::move(title), std::move(artist));
        },
    };
}

} // namespace

CoordinatorWiring::CoordinatorWiring(Services services) : music_(services.music)
{
    Services& s = services;
    // The battery wording of the YouTube status lines.
    powerStatus_ = std::make_unique<SysfsPowerStatus>();
    MusicController* music = &s.music.musicApp();
    std::vector<std::unique_ptr<SourceDriver>> drivers;
    YouTubeDriver::Hooks youtubeHooks;
    youtubeHooks.powerStatus = powerStatus_.get();
    YouTubeBridgeWiring::hookDriver(youtubeHooks, s.youtubeBridge);
    // The bridge announces a closed Chromium tab on the app's hub.
    youtubeHooks.notifications = &s.notifications;
    // Coming from the Music app, YouTube continues its song.
    youtubeHooks.music.musicNowPlaying = [music](double timeout) {
        return music->fetchNowPlayingAsync(Clock::Duration(static_cast<Clock::Duration::rep>(timeout * 1000)));
    };
    youtubeHooks.music.pauseMusicIfPlaying = [music] { return pauseMusicIfPlaying(*music); };
    ArtworkService* artwork = &s.artwork;
    youtubeHooks.artwork.cachedArtwork = [artwork](const QString& title, const std::optional<QString>& channel,
                                                   const QString& key) {
        return artwork->cachedResult(title, channel, key);
    };
    youtubeHooks.artwork.resolveArtwork = [artwork](QString title, std::optional<QString> channel, QString key,
                                                    bool bypassCache) {
        return artwork->resolve(std::move(title), std::move(channel), std::move(key), false, bypassCache, true);
    };
    auto youtube = std::make_unique<YouTubeDriver>(s.settings, std::move(youtubeHooks));
    youtubeDriver_ = youtube.get();
    drivers.push_back(std::move(youtube));
    auto musicDriver = std::make_unique<MusicDriver>(MusicDriver::Collaborators{
        .app = *music,
        .permissions = s.music.permissions(),
        .notifications = s.music.broadcasts(),
        .engine = &s.music.engine(),
        .libraryArtwork = [library = &s.music.library()](const QString& persistentID) {
            return library->cachedArtworkURL(persistentID);
        },
        .cachedArtwork = [artwork](const QString& title, const QString& artist) -> std::optional<QString> {
            if (std::optional<ArtworkResult> cached = artwork->cachedResult(title, artist)) {
                return cached->artworkURL;
            }
            return std::nullopt;
        },
        .artwork = musicArtworkSources(s.music, s.artwork),
    });
    musicDriver_ = musicDriver.get();
    drivers.push_back(std::move(musicDriver));
    auto spotifyDriver = std::make_unique<SpotifyDriver>(*s.spotify.app(), s.settings, s.spotify.flags(), s.keyLabels);
    spotifyDriver->driveQueue(s.spotify.queue());
    spotifyDriver_ = spotifyDriver.get();
    drivers.push_back(std::move(spotifyDriver));
    drivers.push_back(std::make_unique<SubsonicDriver>(s.subsonic));
    drivers.push_back(std::make_unique<LocalFilesDriver>(s.localFiles.player()));
    ScrobbleStore& scrobbleSessions = s.scrobbling().store();
    SystemNowPlaying* systemNowPlaying = s.systemNowPlaying;
    if (!systemNowPlaying && s.startServices) {
        ownedSystemNowPlaying_ = std::make_unique<MprisNowPlaying>(
            s.clock, [log = s.log](const QString& message) { log(message, QStringLiteral("nowplaying")); });
        systemNowPlaying = ownedSystemNowPlaying_.get();
    }
    systemNowPlaying_ = systemNowPlaying;
    NowPlayingService::Collaborators c{
        .settings = s.settings,
        .clock = s.clock,
        .drivers = std::move(drivers),
        .supportDir = AppConfig::supportDir(),
        .scrobbleSessions = &scrobbleSessions,
        .systemNowPlaying = systemNowPlaying,
        .imageLoader = ArtworkAdapters::imageLoader(s.artwork),
        .log = {},
    };
    nowPlaying_ = std::make_unique<NowPlayingService>(std::move(c));
    systemScrobbler_ = std::make_unique<SystemNowPlayingScrobbler>(SystemNowPlayingScrobbler::Collaborators{
        .clock = s.clock,
        .sessions = s.scrobbling().store(),
        .preferences = s.scrobbling().preferences(),
        .adapterAvailable = MediaRemoteFallback::isAvailable(),
        .snapshot = [adapter = MediaRemoteFallback::installedAdapter(s.clock)](double timeout) {
            return MediaRemoteFallback::nowPlayingSnapshot(timeout, adapter);
        },
        .log = s.log,
    });
    systemScrobbler_->start(*nowPlaying_);
}

CoordinatorWiring::~CoordinatorWiring() = default;

} // namespace larkspin
