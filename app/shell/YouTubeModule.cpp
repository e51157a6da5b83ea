/*
 * Connects the YouTube tab driver, the account's playlists and the browser bridge to the panel,
 * library page, quick search, settings and Up Next. The bridge may not exist yet, so it is reached
 * through a function that is asked again at each use and may give null. The driver is handed out
 * by makeDriver, and the other methods look it up through the coordinator and cope with its
 * absence. followQueue closes the loop: displayed states go to the playlist store, and a track the
 * store hands back is played through the now-playing service.
 */
#include "app/shell/YouTubeModule.h"

#include "app/shell/CoordinatorWiring.h"
#include "app/shell/GestureWindowPolicy.h"
#include "app/shell/LibraryPageAdapters.h"
#include "app/shell/YouTubeAccountWiring.h"
#include "app/shell/YouTubeBridgeWiring.h"
#include "artwork/ArtworkService.h"
#include "core/Normalizer.h"
#include "library/PlaylistStore.h"
#include "library/YouTubeAddress.h"
#include "library/YouTubeSourceQueue.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "nowplaying/extras/YouTubeTabExtras.h"
#include "settings/SettingsStore.h"
#include "sources/music/MusicController.h"
#include "sources/profile/SourceProfile.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/SourceFactsPolicy.h"
#include "ui/panel/SourceHearts.h"
#include "search/QuickSearchResultTargets.h"

namespace larkspin {

namespace {

// The browser tab's page, its track change and its ad; without a driver the
// page reads as not connected.
SourcePanelFacts youtubeFacts(const YouTubeDriver* youtube)
{
    SourcePanelFacts f;
    if (!youtube) {
        // The other facts keep the defaults of SourcePanelFacts, since there is no driver to ask.
        f.page = SourceFactsPolicy::pageOf(YouTubeModeStatus::notConnected);
        return f;
    }
    f.page = SourceFactsPolicy::pageOf(youtube->status());
    f.trackChangeLoading = youtube->isTrackTransitionLoading();
    f.trackChangeSlow = youtube->trackTransitionSoftTimedOut();
    f.pendingTrackID = youtube->pendingVideoID();
    f.adPlaying = youtube->isAdPlaying();
    f.adLength = youtube->adLength();
    f.adSkip = youtube->adSkip();
    f.adSkipIn = youtube->adSkipIn();
    f.adShowsPage = youtube->adShowsTab();
    return f;
}

// A named coroutine rather than a coroutine lambda: its frame holds the reference itself, so the
// task does not depend on a lambda's captures still existing when it resumes. The controller must
// outlive the task.
QCoro::Task<void> pauseMusicIfPlaying(MusicAppControl& music)
{
    co_await music.pauseIfPlaying();
}

} // namespace

// The extras' lambda copies the member bridge_, because the parameter has already been moved from
// by then. This relies on bridge_ being declared before extras_ in the class.
YouTubeModule::YouTubeModule(YouTubeAccountWiring& account, SettingsStore& settings,
                             std::function<YouTubeBridgeWiring*()> bridge, std::function<MusicController&()> musicApp)
    : account_(account)
    , settings_(settings)
    , bridge_(std::move(bridge))
    , musicApp_(std::move(musicApp))
    , extras_(std::make_unique<YouTubeTabExtras>([bridge = bridge_]() -> YouTubeController* {
        YouTubeBridgeWiring* wiring = bridge();
        return wiring ? wiring->controller() : nullptr;
    }))
{
}

PlaybackExtrasBackend& YouTubeModule::extrasBackend()
{
    return *extras_;
}

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// deleting them needs the full types.
YouTubeModule::~YouTubeModule() = default;

std::unique_ptr<SourceDriver> YouTubeModule::makeDriver(const DriverContext& c)
{
    // The Music controller is asked for once, as the driver is made, and its address is kept in
    // the hooks, so it must outlive the driver. The bridge, by contrast, is looked up later
    // through the function.
    MusicController* music = &musicApp_();
    YouTubeDriver::Hooks hooks;
    hooks.powerStatus = &c.powerStatus;
    YouTubeBridgeWiring::hookDriver(hooks, bridge_);
    // The bridge announces a closed Chromium tab on the app's hub.
    hooks.notifications = &c.notifications;
    // Coming from the Music app, YouTube continues its song.
    hooks.music.musicNowPlaying = [music](double timeout) {
        // The timeout is multiplied by 1000 before it becomes a Clock::Duration: 1.5 is passed as
        // a count of 1500.
        return music->fetchNowPlayingAsync(Clock::Duration(static_cast<Clock::Duration::rep>(timeout * 1000)));
    };
    hooks.music.pauseMusicIfPlaying = [music] { return pauseMusicIfPlaying(*music); };
    ArtworkService* artwork = &c.artwork;
    hooks.artwork.cachedArtwork = [artwork](const QString& title, const std::optional<QString>& channel,
                                            const QString& key) { return artwork->cachedResult(title, channel, key); };
    hooks.artwork.resolveArtwork = [artwork](QString title, std::optional<QString> channel, QString key,
                                             bool bypassCache) {
        return artwork->resolve(std::move(title), std::move(channel), std::move(key), false, bypassCache, true);
    };
    return std::make_unique<YouTubeDriver>(c.settings, std::move(hooks));
}

std::function<SourcePanelFacts()> YouTubeModule::panelFacts(const PanelContext& c)
{
    // The driver is looked up once, here, while its state is read at each call. A null found now
    // stays null in the returned function, which then keeps reporting not connected; a driver
    // found now must outlive the function.
    return [youtube = c.coordinator.driver<YouTubeDriver>()] { return youtubeFacts(youtube); };
}

void YouTubeModule::addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext& c)
{
    seams.sources[source()] = PanelStoreSeams::youtube(account_.playlistStore());
    // Without a driver the skip seam is left as the caller had it.
    if (YouTubeDriver* youtube = c.coordinator.driver<YouTubeDriver>()) {
        seams.showYouTubeTabForSkip = [youtube] { youtube->showTabForSkip(); };
    }
}

std::optional<SourceHeart> YouTubeModule::heart(const PanelContext& c)
{
    return SourceHearts::youtube(c.favorites);
}

void YouTubeModule::reachFromLibraryPage(LibraryPageReach& reach, const PanelContext&)
{
    // Built on the first request and kept, so later pages get the same object. The lambda captures
    // the account itself through the local reference, not this module, and asks for the catalogue
    // only when it is needed.
    if (!library_) {
        YouTubeAccountWiring& account = account_;
        library_ = std::make_unique<PlaylistStoreLists>(
            account.playlistStore(), [&account]() -> YouTubeAPIService& { return account.catalogue(); });
    }
    reach.youtube = library_.get();
}


void YouTubeModule::reachFromQuickSearch(QuickSearchReach& reach)
{
    YouTubeAccountWiring& account = account_;
    reach.youtubeAccount = &account.playlistStore();
    reach.youtubeCatalogue = [&account]() -> YouTubeAPIService& { return account.catalogue(); };
    reach.youtubeAllowance = &account.allowance();
}

std::unique_ptr<ResultTarget> YouTubeModule::resultTarget(QuickSearchNowPlaying& nowPlaying, const QuickSearchReach&)
{
    // No YouTube run around a result here.
    return std::make_unique<YouTubeResultTarget>(nullptr, nowPlaying);
}


void YouTubeModule::reachFromSettings(SettingsReach& reach)
{
    reach.youtubeSignIn = &account_.signIn();
    // These two are filled in only if the wiring exists at this moment; otherwise the caller's
    // values stay. The bridge pointer can still be null when the wiring exists but its services
    // have not started.
    if (YouTubeBridgeWiring* wiring = bridge_()) {
        reach.youtubeBridge = wiring->bridge();
        reach.bridgeDefaults = &wiring->defaults();
    }
    // Unlike the pointers above, this looks the wiring up at each call, so it works once the
    // wiring appears later and does nothing until then.
    reach.openInChrome = [bridge = bridge_](const QString& url) {
        if (YouTubeBridgeWiring* wiring = bridge()) {
            wiring->openInBrowser(url, YouTubeBrowser::chrome);
        }
    };
}

bool YouTubeModule::playerConnected(CoordinatorWiring& coordinator) const
{
    const YouTubeDriver* youtube = coordinator.driver<YouTubeDriver>();
    return youtube && GestureWindowPolicy::youtubeTabConnected(youtube->status());
}

bool YouTubeModule::playsAdvert(CoordinatorWiring& coordinator) const
{
    const YouTubeDriver* youtube = coordinator.driver<YouTubeDriver>();
    return youtube && youtube->isAdPlaying();
}

SourceQueue* YouTubeModule::queue(CoordinatorWiring&)
{
    // Created on first use and then reused, so the hooks set in followQueue stay on the queue that
    // later callers receive.
    if (!queue_) {
        queue_ = std::make_unique<YouTubeSourceQueue>(account_.playlistStore());
    }
    return queue_.get();
}

// Meant to be called once per context: each call adds another connection, and a second would sync
// every state twice. The service, settings and playlist store are captured as plain pointers and
// must outlive the queue and the connection.
void YouTubeModule::followQueue(NowPlayingService& nowPlaying, CoordinatorWiring& coordinator, QObject* context,
                                std::function<bool(PlayerAction)> transport)
{
    NowPlayingService* np = &nowPlaying;
    SettingsStore* settings = &settings_;
    PlaylistStore* playlists = &account_.playlistStore();
    // Called for its side effect: it makes sure queue_ exists before it is dereferenced.
    queue(coordinator);
    YouTubeSourceQueue& run = *queue_;
    run.playURL = [np](const QString& url) { np->play(url); };
    run.currentTrack = [np, settings]() -> std::optional<Track> {
        // A source that does not play in a browser tab has no current track for this queue, even
        // if its state carries an address.
        if (!profileOf(settings->playbackSource()).playsInBrowserTab) {
            return std::nullopt;
        }
        const PlayerState& state = np->displayState();
        const std::optional<QString> video = Normalizer::extractVideoID(state.url);
        if (!video) {
            return std::nullopt;
        }
        return Track{*video, state.track, state.artist, YouTubeAddress::thumbnailURL(*video), state.artURL, *video,
                     state.url};
    };
    // The tab knows nothing of a list: every displayed state goes to the
    // run, and the track it hands back opens in the tab.
    QObject::connect(
        np, &NowPlayingService::displayStateChanged, context,
        [np, settings, playlists] {
            // Because the connection is queued, this runs on a later event loop turn and reads the
            // state as it is then; two quick changes can both see the newer one. States of other
            // sources are passed on too, with the source named.
            const std::optional<Track> next = playlists->syncWithPlayback(
                np->displayState(), settings->playbackSource(), toString(np->repeatMode()));
            if (!next || !profileOf(settings->playbackSource()).playsInBrowserTab) {
                return;
            }
            // The video ID is preferred; an ID that is empty or only spaces falls back to the
            // track's own source address.
            const QString video = next->videoID.trimmed();
            np->play(video.isEmpty() ? next->sourceURL.trimmed() : YouTubeAddress::watchURL(video));
        },
        Qt::QueuedConnection);
    // Up Next takes previous and next before the tab.
    if (YouTubeDriver* driver = coordinator.driver<YouTubeDriver>()) {
        driver->setQueueTransportHandler(std::move(transport));
    }
}

} // namespace larkspin
