#include "app/shell/PanelWiring.h"

#include "app/shell/CoordinatorWiring.h"
#include "app/shell/MusicWiring.h"
#include "app/shell/LibraryPageAdapters.h"
#include "app/shell/PanelView.h"
#include "app/shell/PanelWindowController.h"
#include "app/shell/SpotifyWiring.h"
#include "app/shell/SystemNowPlayingModesWiring.h"
#include "app/shell/UserLibraryWiring.h"
#include "app/shell/YouTubeAccountWiring.h"
#include "artwork/AccentColorResolver.h"
#include "ui/panel/PanelAccent.h"
#include "core/AppNotifications.h"
#include "library/PlaylistStore.h"
#include "library/QueueStore.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "nowplaying/drivers/SpotifyDriver.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "platform/standin/StandinFeedback.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/spotify/SpotifyAppController.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "core/async/Clock.h"
#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/FloatingPanelRowParent.h"
#include "ui/chrome/QuickFloatingRowWindow.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/SourcePickerWindowController.h"
#include "ui/chrome/SourceSwitcherMachine.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/RowArtworkLookup.h"
#include "ui/librarypage/StandInSources.h"
#include "ui/lyrics/LyricsViewState.h"
#include "ui/panel/ArtworkLayoutModel.h"
#include "ui/panel/FavoriteHeart.h"
#include "ui/panel/FloatingControlsSync.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/LyricsPaneModel.h"
#include "ui/panel/PanelLyricsCoordinator.h"
#include "ui/panel/PlaybackExtrasClusterModel.h"
#include "ui/panel/PanelHotKeys.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/PlayerViewReactions.h"
#include "ui/panel/SourceFactsPolicy.h"

namespace larkspin {

PanelWiring::PanelWiring() = default;

PanelWiring::~PanelWiring()
{
    // The scene's source buttons let go of the fan before it goes.
    if (view_ && view_->engine()) {
        installSourceSwitcherServices(*view_->engine(), {});
    }
}

void PanelWiring::build(PanelWindowController& window, Services s)
{
    buildSourceFacts(s);
    buildLyrics(window, s);
    buildPlayer(s);
    hearts_.build(FavoriteHeartWiring::Services{
        .nowPlaying = s.coordinator.nowPlaying(),
        .settings = s.settings,
        .favorites = s.userLibrary.favorites(),
        .localFiles = s.localFiles,
        .subsonic = s.subsonic,
        .spotifyLibrary = s.spotify.library(),
        .lastfm = std::move(s.lastfm),
        .player = *playerModel_,
        .panelState = s.panelState,
        .bridge = s.heartBridge,
    });
    playerModel_->setHeart(hearts_.heart());
    buildLibraryPage(s);
    extrasCluster_ = std::make_unique<PlaybackExtrasClusterModel>(s.settings, s.playbackExtras);

    view_ = std::make_unique<PanelView>(s.artwork, s.clock, s.log);
    view_->build(window, PanelView::Content{
                             .panelState = &s.panelState,
                             .model = playerModel_.get(),
                             .libraryPage = libraryPage_.get(),
                             .searchPane = s.searchPane(),
                             .confirmer = &s.confirmer,
                             .gestures = s.gestures,
                             .extras = extrasCluster_.get(),
                         });
    buildSourceFan(s);
    buildFloatingRow(window, s);
}

void PanelWiring::buildSourceFan(Services& s)
{
    QQmlEngine* engine = view_->engine();
    haptics_ = std::make_unique<StandinHapticFeedback>();
    sourceFan_ = std::make_unique<SourcePickerWindowController>(*engine, s.clock, Motion::shared(), s.log);
    installSourceSwitcherServices(*engine, SourceSwitcherServices{
                                               .clock = &s.clock,
                                               .haptics = {[&settings = s.settings] { return settings.hapticsEnabled(); },
                                                           haptics_.get()},
                                               .fan = sourceFan_.get(),
                                           });
}

void PanelWiring::buildFloatingRow(PanelWindowController& window, Services& s)
{
    floatingRow_ = std::make_unique<FloatingControlsWindowController>(FloatingControlsWindowController::Services{
        .clock = s.clock,
        .makeWindow =
            [engine = view_->engine(), log = s.log](FloatingControlsWindowController& controller) {
                return std::make_unique<QuickFloatingRowWindow>(*engine, controller, log);
            },
        .pointer = &ScreenGeometry::pointerLocation,
        .log = s.log,
    });
    floatingSync_ = std::make_unique<FloatingControlsSync>(*playerModel_, *floatingRow_);
    FloatingPanel* panel = window.window();
    if (!panel) {
        return;
    }
    floatingRowParent_ = new FloatingPanelRowParent(*panel);
    floatingSync_->setPlayerWindow(floatingRowParent_);
    // Each showing of the player page in the artwork layout brings the row.
    QObject::connect(&window, &PanelWindowController::panelShown, floatingSync_.get(),
                     [this, &settings = s.settings, &panelState = s.panelState] {
                         if (floatingRowParent_ && settings.effectivePlayerLayout() == PlayerLayout::artwork
                             && panelState.mode() == PanelState::Mode::player) {
                             floatingRow_->attach(*floatingRowParent_);
                         }
                     });
}

void PanelWiring::panelHides()
{
    if (floatingRow_) {
        floatingRow_->detach();
    }
    if (sourceFan_) {
        sourceFan_->hide();
    }
}

void PanelWiring::buildLyrics(PanelWindowController& window, Services& s)
{
    NowPlayingService& nowPlaying = s.coordinator.nowPlaying();
    YouTubeDriver* youtube = s.coordinator.youtubeDriver();
    lyricsView_ = std::make_unique<LyricsViewState>(s.lyrics, s.clock);
    lyricsCoordinator_ = std::make_unique<PanelLyricsCoordinator>(
        PanelLyricsCoordinator::Services{
            .engine = s.lyrics,
            .nowPlaying = nowPlaying,
            .settings = s.settings,
            .panelState = s.panelState,
            .clock = s.clock,
            .view = lyricsView_.get(),
        },
        PanelLyricsCoordinator::Seams{
            .desktopStatus = s.desktopLyricsStatus,
            .trackChangeLoading =
                [this, &nowPlaying] {
                    const SourcePanelFacts driven = factsOf(nowPlaying.playbackSource());
                    return driven.trackChangeLoading || driven.trackChangeSlow;
                },
            .adPlaying = [youtube] { return youtube && youtube->isAdPlaying(); },
            .hapticFeedback = {},
            .playerWindow = [&window]() -> const QWindow* { return window.window(); },
            .quickSearchWindow = s.quickSearchWindow,
        });
}

namespace {

// The browser tab's page, its track change and its ad; without a driver the
// page reads as not connected.
SourcePanelFacts youtubeFacts(const YouTubeDriver* youtube)
{
    SourcePanelFacts f;
    if (!youtube) {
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

// Offered only where the Music app is installed; the app's command in
// progress and what stands before it.
SourcePanelFacts musicFacts(const MusicDriver* music, bool installed)
{
    SourcePanelFacts f;
    f.offered = installed;
    if (music) {
        f.syncingAction = music->isSyncingAction();
        f.blockingMessage = music->statusMessage();
    }
    return f;
}

} // namespace

// Each source's panel facts: the drivers' own and those of the sources
// beside them.
void PanelWiring::buildSourceFacts(Services& s)
{
    sourceFacts_[PlaybackSource::youtube] = [youtube = s.coordinator.youtubeDriver()] {
        return youtubeFacts(youtube);
    };
    sourceFacts_[PlaybackSource::music] = [music = s.coordinator.musicDriver(), installed = s.musicAppInstalled] {
        return musicFacts(music, installed);
    };
    sourceFacts_[PlaybackSource::spotify] = PanelStoreSeams::spotify(*s.spotify.app(), s.settings).facts;
    sourceFacts_[PlaybackSource::subsonic] = PanelStoreSeams::subsonicFacts(s.settings, s.subsonicCredentials);
    sourceFacts_[PlaybackSource::localFiles] = PanelStoreSeams::localFilesFacts(s.settings, s.localFiles);
}

SourcePanelFacts PanelWiring::factsOf(PlaybackSource source) const
{
    const auto found = sourceFacts_.find(source);
    return found == sourceFacts_.end() ? SourcePanelFacts{} : found->second();
}

void PanelWiring::buildPlayer(Services& s)
{
    NowPlayingService& nowPlaying = s.coordinator.nowPlaying();
    playerModel_ = std::make_unique<MiniPlayerModel>(nowPlaying, s.settings, s.panelState, s.lyrics, s.clock,
                                                     s.userDefaults);
    playerModel_->setReduceMotion(s.reduceMotion);
    // The transport shortcuts are the player view's.
    QObject::connect(&s.notifications, &AppNotifications::hotKeyPressed, playerModel_.get(),
                     [model = playerModel_.get(), np = &nowPlaying](const QString& action) {
                         PanelHotKeys::handle(action, *model, *np);
                     });
    // Up Next and the search pane; each source's own facts come through its seam.
    QueueStore& queue = s.queue();
    MiniPlayerModel::Seams seams;
    seams.storeInputs = [queue = &queue](PanelInputs& in) {
        in.hasSearchModel = true;
        PanelStoreSeams::readUpNext(*queue, in);
    };
    if (YouTubeDriver* youtube = s.coordinator.youtubeDriver()) {
        seams.showYouTubeTabForSkip = [youtube] { youtube->showTabForSkip(); };
    }
    if (MusicDriver* music = s.coordinator.musicDriver()) {
        seams.requestMusicAutomationPrompt = [music] { music->requestMusicAutomationPrompt(); };
    }
    seams.openSettings = s.openSettings;
    seams.log = s.log;
    seams.queueTransport = [&queue](PlayerAction action) { return queue.handleTransport(action); };
    seams.beginLyricsTrackTransition = [lyrics = lyricsCoordinator_.get()] { lyrics->beginLyricsTrackTransition(); };
    seams.sources = SystemNowPlayingModesWiring::playlistSeams(s.youtube.playlistStore(),
                                                               s.coordinator.music().musicAppLibrary());
    seams.sources[PlaybackSource::localFiles] = PanelStoreSeams::localFiles(s.localFiles);
    if (s.subsonic) {
        seams.sources[PlaybackSource::subsonic] = PanelStoreSeams::subsonic(*s.subsonic);
    }
    // Spotify's seam follows its app; the facts are those every rule reads.
    seams.sources[PlaybackSource::spotify] = PanelStoreSeams::spotify(*s.spotify.app(), s.settings);
    for (const auto& [source, facts] : sourceFacts_) {
        seams.sources[source].facts = facts;
    }
    playerModel_->setSeams(std::move(seams));
    PanelStoreSeams::followUpNext(queue, *playerModel_);
    reactions_ = std::make_unique<PlayerViewReactions>(*playerModel_, s.panelState);
    playerModel_->setLyricsCoordinator(lyricsCoordinator_.get());
    lyricsPane_ = std::make_unique<LyricsPaneModel>(
        LyricsPaneModel::Services{
            .engine = s.lyrics,
            .nowPlaying = nowPlaying,
            .panelState = s.panelState,
            .player = *playerModel_,
            .clock = s.clock,
        },
        LyricsPaneModel::Seams{
            .desktopButton = [lyrics = lyricsCoordinator_.get()] { return lyrics->desktopFacts().button; },
            .toggleDesktopLyrics = [lyrics = lyricsCoordinator_.get()] { lyrics->toggleDesktopLyrics(); },
            .quickSearchWindow = s.quickSearchWindow,
        });
    QObject::connect(lyricsCoordinator_.get(), &PanelLyricsCoordinator::desktopButtonChanged, lyricsPane_.get(),
                     &LyricsPaneModel::controlsChanged);
    playerModel_->setLyricsPane(lyricsPane_.get());
    playerModel_->artworkLayout().setSeams(ArtworkLayoutModel::Seams{
        .averageLuminance =
            [&colors = s.accentColors](QString key, QString artPath, QString artURL) {
                return colors.averageLuminance(std::move(key), std::move(artPath), std::move(artURL));
            },
        .log = s.log,
    });
    playerModel_->artworkLayout().setMotionArtwork(s.motionArtwork);
    playerModel_->accent().setResolve([&colors = s.accentColors](QString key, QString artPath, QString artURL) {
        return colors.resolveColor(std::move(key), std::move(artPath), std::move(artURL));
    });
}

void PanelWiring::buildLibraryPage(Services& s)
{
    libraryArtwork_ = std::make_unique<ArtworkServiceRowLookup>(s.artwork);
    SettingsStore& settings = s.settings;
    SpotifyWiring& spotify = s.spotify;
    CoordinatorWiring& coordinator = s.coordinator;
    librarySpotify_ = std::make_unique<SpotifyWebLibrary>(SpotifyWebLibrary::Services{
        .library = s.spotify.library(),
        .queue = s.spotify.queue(),
        .clock = s.clock,
        .transportUnavailable = [this, &settings] { return factsOf(settings.playbackSource()).transportUnavailable; },
        .playTrack =
            [&coordinator](const Track& track) {
                if (SpotifyDriver* driver = coordinator.spotifyDriver()) {
                    driver->playTrack(track);
                }
            },
        .openPlaylist =
            [&spotify](const QString& uri) {
                // The app's own controller opens lists; a stand-in given to the delegate has none.
                if (auto* controller = dynamic_cast<SpotifyAppController*>(spotify.app())) {
                    controller->openPlaylist(uri);
                }
            },
    });
    YouTubeAccountWiring& youtube = s.youtube;
    libraryYouTube_ = std::make_unique<PlaylistStoreLists>(
        youtube.playlistStore(), [&youtube]() -> YouTubeAPIService& { return youtube.catalogue(); });
    libraryQueue_ = std::make_unique<QueueStoreUpNext>(s.queue());
    libraryPage_ = std::make_unique<LibraryPageModel>(LibraryPageServices{
        .settings = s.settings,
        .panelState = s.panelState,
        .nowPlaying = s.coordinator.nowPlaying(),
        .favorites = s.userLibrary.favorites(),
        .recents = s.userLibrary.recents(),
        .localFiles = s.localFiles,
        .subsonic = s.subsonic,
        .youtube = *libraryYouTube_,
        .music = s.coordinator.music().libraryAccess(),
        .spotify = *librarySpotify_,
        .queue = *libraryQueue_,
        .updater = s.updater,
        .clock = s.clock,
        .artworkLookup = libraryArtwork_.get(),
        .openSettings = std::move(s.openSettings),
        .log = {},
    });
}

} // namespace larkspin
