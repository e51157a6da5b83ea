/*
 * Assembles the player panel in one pass, from the facts each source reports up to the windows
 * that float over the scene. The steps pass each other raw pointers to members, so each can run
 * only after the ones whose objects it takes: lyrics before the player, the player before the
 * heart, the models before the view, and the view before the fan and the row that need its engine.
 * Most callbacks read settings, state and source facts when they are called, so a change made
 * after the build is seen without wiring anything again. The objects behind the services'
 * references must outlive this one, because those callbacks keep pointing at them.
 */
#include "app/shell/PanelWiring.h"

#include "app/shell/CoordinatorWiring.h"
#include "app/shell/LibraryPageAdapters.h"
#include "app/shell/PanelView.h"
#include "app/shell/PanelWindowController.h"
#include "app/shell/UserLibraryWiring.h"
#include "artwork/AccentColorResolver.h"
#include "ui/panel/PanelAccent.h"
#include "core/AppNotifications.h"
#include "library/QueueStore.h"
#include "nowplaying/NowPlayingService.h"
#include "platform/standin/StandinFeedback.h"
#include "settings/SettingsStore.h"
#include "core/async/Clock.h"
#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/FloatingPanelRowParent.h"
#include "ui/chrome/FrameClock.h"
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

namespace larkspin {

PanelWiring::PanelWiring() = default;

PanelWiring::~PanelWiring()
{
    // The scene's source buttons let go of the fan before it goes.
    if (view_ && view_->engine()) {
        // An empty set replaces the raw pointers that buildSourceFan installed. The members are
        // destroyed after this body, fan first and engine later, so without this the engine would
        // hold dangling pointers in between. view_ is null if the panel was never built.
        installSourceSwitcherServices(*view_->engine(), {});
    }
}

// Takes the services by value because later steps move some of them out. That copy ends with this
// call, so a callback that is kept must capture the object behind a field, or a copy of the field,
// and not `s` itself.
void PanelWiring::build(PanelWindowController& window, Services s)
{
    // chosenFacts looks the source up on each call, which is why the context can be made while the
    // facts table is still empty. The init capture binds to the settings store, not to the local
    // services.
    const SourceModule::PanelContext context{
        .coordinator = s.coordinator,
        .settings = s.settings,
        .favorites = s.userLibrary.favorites(),
        .clock = s.clock,
        .chosenFacts = [this, &settings = s.settings] { return factsOf(settings.playbackSource()); },
    };
    // The table comes first because buildPlayer copies its entries into the player's seams.
    buildSourceFacts(s, context);
    buildLyrics(window, s);
    buildPlayer(s, context);
    buildHeart(s, context);
    buildLibraryPage(s, context);
    extrasCluster_ = std::make_unique<PlaybackExtrasClusterModel>(s.settings, s.playbackExtras);

    view_ = std::make_unique<PanelView>(s.artwork, s.clock, s.log);
    // The view gets plain pointers to the models, which stay owned here. searchPane() is called at
    // this point, so building the panel also makes the search pane.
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

void PanelWiring::buildHeart(Services& s, const SourceModule::PanelContext& context)
{
    std::map<PlaybackSource, SourceHeart> hearts;
    for (const auto& module : s.sources) {
        // A source without a heart returns nothing and gets no entry in the map, rather than an
        // empty one.
        if (std::optional<SourceHeart> heart = module->heart(context)) {
            hearts[module->source()] = std::move(*heart);
        }
    }
    // lastfm is moved but not called, so this step does not itself make the client. Nothing later
    // in the build may read s.lastfm.
    hearts_.build(FavoriteHeartWiring::Services{
        .nowPlaying = s.coordinator.nowPlaying(),
        .settings = s.settings,
        .favorites = context.favorites,
        .sources = std::move(hearts),
        .lastfm = std::move(s.lastfm),
        .player = *playerModel_,
        .panelState = s.panelState,
        .bridge = s.heartBridge,
    });
    // The heart's wiring needs the player model and the model shows the heart, so one of the two
    // links has to be set after both exist.
    playerModel_->setHeart(hearts_.heart());
}

void PanelWiring::buildSourceFan(Services& s)
{
    QQmlEngine* engine = view_->engine();
    haptics_ = std::make_unique<StandinHapticFeedback>();
    sourceFan_ = std::make_unique<SourcePickerWindowController>(*engine, s.clock, Motion::shared(), s.log);
    // The haptics setting goes in as a function, so switching it takes effect without installing
    // the services again. The clock, haptics and fan go in as raw pointers.
    installSourceSwitcherServices(*engine, SourceSwitcherServices{
                                               .clock = &s.clock,
                                               .haptics = {[&settings = s.settings] { return settings.hapticsEnabled(); },
                                                           haptics_.get()},
                                               .fan = sourceFan_.get(),
                                           });
}

void PanelWiring::buildFloatingRow(PanelWindowController& window, Services& s)
{
    // The row's window is not made here but by the makeWindow callback. That callback keeps the
    // raw engine pointer, so the controller must not outlive the view, and its own copy of the log
    // function, since the services are gone by then.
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
        // Without a panel window the row and its sync still exist, but they have no parent and no
        // showing of the panel attaches the row.
        return;
    }
    // The panel's window owns this object, so it is not deleted here. The QPointer turns null when
    // the window takes it along.
    floatingRowParent_ = new FloatingPanelRowParent(*panel);
    floatingSync_->setPlayerWindow(floatingRowParent_);
    // Each showing of the player page in the artwork layout brings the row.
    QObject::connect(&window, &PanelWindowController::panelShown, floatingSync_.get(),
                     [this, &settings = s.settings, &panelState = s.panelState] {
                         // Layout and mode are checked at each showing, not when connecting. The
                         // sync object is the connection's receiver, so the captured `this` is no
                         // longer reached once that object is destroyed.
                         if (floatingRowParent_ && settings.effectivePlayerLayout() == PlayerLayout::artwork
                             && panelState.mode() == PanelState::Mode::player) {
                             floatingRow_->attach(*floatingRowParent_);
                         }
                     });
}

// A detached row comes back with the next panelShown if layout and mode still ask for it, whereas
// the fan is only hidden and that signal does not reopen it.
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
    // The wipe redraws on Qt's animation ticks, so that during a change of
    // line it shares the frames of the rows' springs.
    wipeTime_ = std::make_unique<FrameClock>(s.clock);
    // The view state keeps running on the frame clock made just above, and the coordinator below
    // gets a pointer to the view state, so these three are made in this order and destroyed in
    // reverse.
    lyricsView_ = std::make_unique<LyricsViewState>(s.lyrics, *wipeTime_);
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
                    // Asks about the source the now-playing service reports, not the one chosen in
                    // the settings as chosenFacts does. The two callbacks can therefore answer for
                    // different sources.
                    const SourcePanelFacts driven = factsOf(nowPlaying.playbackSource());
                    return driven.trackChangeLoading || driven.trackChangeSlow;
                },
            .adPlaying = s.adPlaying,
            .hapticFeedback = {},
            .playerWindow = [&window]() -> const QWindow* { return window.window(); },
            .quickSearchWindow = s.quickSearchWindow,
        });
}

void PanelWiring::buildSourceFacts(Services& s, const SourceModule::PanelContext& context)
{
    for (const auto& module : s.sources) {
        // Stores the function a module returns, not its result. A second module for the same
        // source would replace the first one's entry.
        sourceFacts_[module->source()] = module->panelFacts(context);
    }
}

SourcePanelFacts PanelWiring::factsOf(PlaybackSource source) const
{
    const auto found = sourceFacts_.find(source);
    // Calls the stored function on every lookup, so the answer is current and callers should not
    // hold on to it. The table itself is left unchanged for an unknown source.
    return found == sourceFacts_.end() ? SourcePanelFacts{} : found->second();
}

void PanelWiring::buildPlayer(Services& s, const SourceModule::PanelContext& context)
{
    NowPlayingService& nowPlaying = s.coordinator.nowPlaying();
    playerModel_ = std::make_unique<MiniPlayerModel>(nowPlaying, s.settings, s.panelState, s.lyrics, s.clock,
                                                     s.userDefaults);
    playerModel_->setReduceMotion(s.reduceMotion);
    // The transport shortcuts are the player view's.
    QObject::connect(&s.notifications, &AppNotifications::hotKeyPressed, playerModel_.get(),
                     [model = playerModel_.get(), np = &nowPlaying](const QString& action) {
                         // The model is the receiver, so the connection ends with it. The
                         // now-playing service is held by plain pointer and has to live at least
                         // as long.
                         PanelHotKeys::handle(action, *model, *np);
                     });
    // Up Next and the search pane; each source's own facts come through its seam.
    QueueStore& queue = s.queue();
    // The seams are gathered in a local and moved into the model in one piece. Asking for the
    // queue just above makes the Up Next store if nothing has used it yet.
    MiniPlayerModel::Seams seams;
    seams.storeInputs = [queue = &queue](PanelInputs& in) {
        in.hasSearchModel = true;
        PanelStoreSeams::readUpNext(*queue, in);
    };
    seams.openSettings = s.openSettings;
    seams.log = s.log;
    seams.queueTransport = [&queue](PlayerAction action) { return queue.handleTransport(action); };
    // Holds the coordinator by raw pointer, so buildLyrics must have run. If it had not, the
    // pointer captured here would stay null even after the coordinator was made.
    seams.beginLyricsTrackTransition = [lyrics = lyricsCoordinator_.get()] { lyrics->beginLyricsTrackTransition(); };
    for (const auto& module : s.sources) {
        // Each module receives the same seams object, with the panel's shared entries already
        // filled in.
        module->addPlayerSeams(seams, context);
    }
    for (const auto& [source, facts] : sourceFacts_) {
        // Runs after the modules' turn, so the function from the facts table is the one that
        // stands, even if a module set this field itself.
        seams.sources[source].facts = facts;
    }
    playerModel_->setSeams(std::move(seams));
    PanelStoreSeams::followUpNext(queue, *playerModel_);
    reactions_ = std::make_unique<PlayerViewReactions>(*playerModel_, s.panelState);
    playerModel_->setLyricsCoordinator(lyricsCoordinator_.get());
    // The pane takes the player by reference and the player gets the pane through a setter further
    // down, which settles the mutual dependency.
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
    // The pane pulls the button's state through its desktopButton seam, so it needs this signal to
    // pass on that the answer may have changed.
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
    // The resolver is captured by reference and serves both this callback and the luminance one
    // above. The strings arrive by value and are moved on, which saves another copy.
    playerModel_->accent().setResolve([&colors = s.accentColors](QString key, QString artPath, QString artURL) {
        return colors.resolveColor(std::move(key), std::move(artPath), std::move(artURL));
    });
}

void PanelWiring::buildLibraryPage(Services& s, const SourceModule::PanelContext& context)
{
    libraryArtwork_ = std::make_unique<ArtworkServiceRowLookup>(s.artwork);
    LibraryPageReach reach;
    for (const auto& module : s.sources) {
        // Each module fills in its own part of the reach, so the pointers are complete only after
        // the whole loop.
        module->reachFromLibraryPage(reach, context);
    }
    // Every run has a module for each source the page lists.
    Q_ASSERT(reach.localFiles && reach.youtube && reach.music && reach.spotify);
    libraryQueue_ = std::make_unique<QueueStoreUpNext>(s.queue());
    // The four asserted pointers are dereferenced, while subsonic is passed on as a pointer and
    // may be null. openSettings is moved out of the services here, so this step has to stay after
    // buildPlayer, which copies it.
    libraryPage_ = std::make_unique<LibraryPageModel>(LibraryPageServices{
        .settings = s.settings,
        .panelState = s.panelState,
        .nowPlaying = s.coordinator.nowPlaying(),
        .favorites = s.userLibrary.favorites(),
        .recents = s.userLibrary.recents(),
        .localFiles = *reach.localFiles,
        .subsonic = reach.subsonic,
        .youtube = *reach.youtube,
        .music = *reach.music,
        .spotify = *reach.spotify,
        .queue = *libraryQueue_,
        .updater = s.updater,
        .clock = s.clock,
        .artworkLookup = libraryArtwork_.get(),
        .openSettings = std::move(s.openSettings),
        .log = {},
    });
}

} // namespace larkspin
