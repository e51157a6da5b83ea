/*
 * Supplies what the Music source plugs into the application: its driver, panel facts, heart,
 * player modes, queue and search targets. Most of it is drawn from the shared Music wiring, which
 * has to outlive the module and what it hands out. The Music app's library and the driver may be
 * missing, so the methods test for null before calling through them. The heart's cache and the
 * queue are built on first request and then kept, so later calls use the same objects.
 */
#include "app/shell/MusicModule.h"

#include "app/shell/ArtworkAdapters.h"
#include "app/shell/CoordinatorWiring.h"
#include "app/shell/MusicAppLibrary.h"
#include "app/shell/MusicWiring.h"
#include "app/shell/SystemNowPlayingModesWiring.h"
#include "artwork/ArtworkService.h"
#include "library/MusicSourceQueue.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "nowplaying/extras/DesktopAppExtras.h"
#include "platform/standin/StandinMusicAppVolume.h"
#include "platform/standin/StandinMusicLovedFlags.h"
#include "sources/music/MusicController.h"
#include "sources/music/MusicKitController.h"
#include "sources/music/MusicKitPlaybackEngine.h"
#include "sources/music/MusicLibraryService.h"
#include "ui/panel/MusicLovedCache.h"
#include "ui/panel/SourceHearts.h"
#include "app/shell/PlaybackWiring.h"
#include "search/QuickSearchResultTargets.h"

namespace larkspin {

namespace {

// The Music artwork chain's sources, as coroutines of their own so that
// nothing they use lives in a lambda a lookup could outlast.
QCoro::Task<std::optional<QString>> catalogueArtwork(MusicKitController* controller, QString title, QString artist,
                                                     QString album, int size)
{
    // Empty strings become nullopt, so an unknown name isn't searched for as an empty one: an
    // empty artist with album Blue goes on as nullopt and Blue.
    const std::optional<MusicKitController::ArtworkLink> link = co_await controller->fetchArtwork(
        std::move(title), artist.isEmpty() ? std::nullopt : std::optional(artist),
        album.isEmpty() ? std::nullopt : std::optional(album), size);
    co_return link ? std::optional(link->url) : std::nullopt;
}

// Wraps a value that is already known in a task, so a plain cache read fits the chain's
// asynchronous signature.
QCoro::Task<std::optional<QString>> ready(std::optional<QString> value) { co_return value; }

// The resolve function is taken by value, so the coroutine's frame keeps it alive while the lookup
// waits, even if the lambda that passed it is gone.
QCoro::Task<std::optional<QString>> serviceArtwork(MusicPlaylistArtwork::ArtworkResolve resolve, QString title,
                                                   QString artist)
{
    const std::optional<ArtworkResult> found = co_await resolve(
        std::move(title), artist.isEmpty() ? std::nullopt : std::optional(artist), std::nullopt, false, false, true);
    // An empty address counts as nothing found, like a missing result.
    co_return found && !found->artworkURL.isEmpty() ? std::optional(found->artworkURL) : std::nullopt;
}

// The sources capture raw pointers to the controller and the library, so both must outlive the
// chain. Authorization is a function, not a stored flag, so access granted or withdrawn later is
// seen at the next call.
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

// extras_ is given a reference to *volume_, so volume_ has to be built before it and destroyed
// after it.
MusicModule::MusicModule(PlaybackWiring& playback, bool appInstalled)
    : playback_(playback)
    , appInstalled_(appInstalled)
    , volume_(std::make_unique<StandinMusicAppVolume>())
    , extras_(std::make_unique<MusicAppExtras>(*volume_))
{
}

PlaybackExtrasBackend& MusicModule::extrasBackend()
{
    return *extras_;
}

MusicModule::~MusicModule() = default;

std::unique_ptr<SourceDriver> MusicModule::makeDriver(const DriverContext& c)
{
    MusicWiring& music = playback_.music();
    ArtworkService* artwork = &c.artwork;
    return std::make_unique<MusicDriver>(MusicDriver::Collaborators{
        .app = music.musicApp(),
        .permissions = music.permissions(),
        .notifications = music.broadcasts(),
        .engine = &music.engine(),
        .libraryArtwork = [library = &music.library()](const QString& persistentID) {
            return library->cachedArtworkURL(persistentID);
        },
        .cachedArtwork = [artwork](const QString& title, const QString& artist) -> std::optional<QString> {
            // A cached result's address is passed on as it stands, even when empty; nullopt here
            // means that the cache had no result.
            if (std::optional<ArtworkResult> cached = artwork->cachedResult(title, artist)) {
                return cached->artworkURL;
            }
            return std::nullopt;
        },
        .artwork = musicArtworkSources(music, c.artwork),
    });
}

std::function<SourcePanelFacts()> MusicModule::panelFacts(const PanelContext& c)
{
    // Offered only where the Music app is installed; the app's command in
    // progress and what stands before it.
    return [music = c.coordinator.driver<MusicDriver>(), installed = appInstalled_] {
        // The driver is looked up once, when this function is made, while its action and message
        // are read at each call. Without a driver those two fields keep their defaults.
        SourcePanelFacts f;
        f.offered = installed;
        if (music) {
            f.syncingAction = music->isSyncingAction();
            f.blockingMessage = music->statusMessage();
        }
        return f;
    };
}

void MusicModule::addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext& c)
{
    // Without a Music app library the map gets no entry for this source, rather than one that does
    // nothing.
    if (MusicAppLibrary* library = playback_.music().musicAppLibrary()) {
        seams.sources[source()] = SystemNowPlayingModesWiring::musicAppSeam(*library);
    }
    if (MusicDriver* music = c.coordinator.driver<MusicDriver>()) {
        seams.requestMusicAutomationPrompt = [music] { music->requestMusicAutomationPrompt(); };
    }
}

std::optional<SourceHeart> MusicModule::heart(const PanelContext& c)
{
    // The cache is given a reference to the flags, so they are made first. Both are kept by the
    // module, so hearts made later share one cache.
    if (!loved_) {
        lovedFlags_ = std::make_unique<StandinMusicLovedFlags>();
        loved_ = std::make_unique<MusicLovedCache>(*lovedFlags_);
    }
    return SourceHearts::music(c.favorites, *loved_);
}

void MusicModule::reachFromLibraryPage(LibraryPageReach& reach, const PanelContext& c)
{
    reach.music = &playback_.music().libraryAccess();
}


void MusicModule::reachFromQuickSearch(QuickSearchReach& reach)
{
    MusicWiring& music = playback_.music();
    reach.musicKit = &music.musicKit();
    reach.musicLibrary = &music.libraryAccess();
    reach.musicCatalog = music.catalogPlayback();
    // Null when there is no Music app library; resultTarget passes it on to the target as it is.
    reach.musicRun = music.musicAppLibrary();
}

std::unique_ptr<ResultTarget> MusicModule::resultTarget(QuickSearchNowPlaying&, const QuickSearchReach& reach)
{
    // Through the Music app where it is installed, Apple Music rows in the
    // app where the music framework exists.
    return std::make_unique<MusicResultTarget>(reach.musicRun, reach.musicCatalog);
}

SourceQueue* MusicModule::queue(CoordinatorWiring&)
{
    // Without a library nothing is stored, so the result is null and a later call tries again. The
    // module keeps ownership; callers get a plain pointer.
    if (!queue_) {
        if (MusicAppLibrary* library = playback_.music().musicAppLibrary()) {
            queue_ = std::make_unique<MusicSourceQueue>(*library);
            // The context moves on its own as the Music app plays.
            QObject::connect(library, &MusicAppLibrary::changed, queue_.get(), &SourceQueue::aboutToChange);
        }
    }
    return queue_.get();
}

void MusicModule::followQueue(NowPlayingService&, CoordinatorWiring& coordinator, QObject*,
                              std::function<bool(PlayerAction)> transport)
{
    // Without a driver the transport function is dropped; it isn't kept for a driver made later.
    if (MusicDriver* music = coordinator.driver<MusicDriver>()) {
        music->setQueueTransportHandler(std::move(transport));
    }
}

} // namespace larkspin
