#include "app/shell/AppDelegate.h"

#include "core/async/NextTurn.h"
#include "logging/LogService.h"
#include "platform/linux/QtKeychainBackend.h"
#include "platform/linux/SecretServiceLock.h"
#include "platform/linux/XkbKeyLabels.h"
#include "app/shell/CoordinatorWiring.h"
#include "app/shell/DesktopLyricsWiring.h"
#include "app/shell/DesktopOffer.h"
#include "app/shell/DesktopSurfacesWiring.h"
#include "app/shell/NotchWiring.h"
#include "ui/menubar/StatusItemPresenter.h"
#include "app/shell/ShortcutWiring.h"
#include "app/shell/StatusItemWiring.h"
#include "app/shell/LocalFilesModule.h"
#include "app/shell/LyricsFeed.h"
#include "app/shell/MusicModule.h"
#include "app/shell/SpotifyModule.h"
#include "app/shell/SubsonicModule.h"
#include "app/shell/YouTubeModule.h"
#include "app/shell/LyricsWiring.h"
#include "app/shell/MilestoneAboutWiring.h"
#include "app/shell/PlaybackExtrasWiring.h"
#include "app/shell/SystemNowPlayingModesWiring.h"
#include "app/shell/MusicWiring.h"
#include "sources/music/MusicController.h"
#include "app/shell/PlaybackWiring.h"
#include "app/shell/ScrobbleWiring.h"
#include "app/shell/QueueWiring.h"
#include "app/shell/SettingsWindowWiring.h"
#include "app/shell/SpotifyWiring.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "app/shell/SubsonicWiring.h"
#include "app/shell/YouTubeAccountWiring.h"
#include "app/shell/YouTubeBridgeWiring.h"
#include "sources/subsonic/SubsonicStore.h"
#include "app/shell/UrlSchemeRouter.h"
#include "app/shell/UpdateCrashWiring.h"
#include "app/shell/UserLibraryWiring.h"
#include "app/shell/ViewTypes.h"
#include "core/AppNotifications.h"
#include "core/CachePaths.h"
#include "artwork/AccentColorResolver.h"
#include "artwork/ArtworkService.h"
#include "settings/SettingsStore.h"
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviding.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "core/UserDefaults.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/TrackpadGestureService.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/search/PopoverSearchPaneController.h"
#include "ui/search/QuickSearchPanelController.h"
#include "app/shell/MotionArtworkWiring.h"
#include "app/shell/QuitShortcut.h"
#include "nowplaying/SystemNowPlayingModes.h"
#include "platform/DesktopAnimations.h"
#include "platform/SystemNowPlaying.h"
#include "platform/StatusItem.h"
#include "signin/KeychainStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "ui/chrome/FloatingPanel.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QGuiApplication>
#include <QProcessEnvironment>

#include <algorithm>

namespace larkspin {

AppDelegate::AppDelegate()
    : AppDelegate(AppEnvironment{})
{
}

AppDelegate::AppDelegate(AppEnvironment environment, QObject* parent)
    : QObject(parent)
    , env_(std::move(environment))
    , platform_({.clock = env_.clock,
                 .statusItem = env_.statusItem,
                 .screens = env_.screens,
                 .windowBlur = env_.windowBlur,
                 .loginItem = env_.loginItem,
                 .hotKeyRegistrar = env_.hotKeyRegistrar,
                 .desktopAnimations = !env_.reduceMotion && env_.startServices,
                 .desktopContrast = env_.startServices,
                 .powerProfiles = env_.startServices,
                 .sleepWake = env_.sleepWake,
                 .sessionWatchers = env_.startServices,
                 .log = logWhileAlive(),
                 .appleScriptRunner = env_.appleScriptRunner,
                 .opener = env_.opener})
    , clock_(&platform_.clock())
{
    // The one artwork service; every store that looks covers up asks it.
    network_ = std::make_unique<QNetworkAccessManager>();
    artwork_ = std::make_unique<ArtworkService>(*network_, *clock_);
    accentColors_ = std::make_unique<AccentColorResolver>(*artwork_);
    notifications_ = std::make_unique<AppNotifications>();
    const QPointer<AppDelegate> self(this);
    // The defaults the panel, the settings windows, the recent history and
    // the playback extras share.
    userDefaults_ = std::make_unique<UserDefaults>();

    // The stores' players tell the playback extras of every item they open.
    // The extras are made after the sources and go before the stores, so
    // the players reach them only while they exist.
    const auto extrasForStores = std::make_shared<QPointer<PlaybackExtrasController>>();
    const auto localTrackChanged = [extrasForStores] {
        if (PlaybackExtrasController* extras = *extrasForStores) {
            extras->handleLocalTrackChange();
        }
    };

    // 0. The system's secret store, before anything reads a secret (the
    // settings' launch check asks for Subsonic credentials).
    if (env_.startServices) {
        KeychainStore::setBackend(std::make_shared<QtKeychainBackend>());
        secretStoreLock_ = std::make_unique<SecretServiceLock>(QDBusConnection::sessionBus());
    }

    // 4. The settings, read synchronously. The launch check asks whether a
    // Subsonic sign-in is stored; the secret store is not read on this
    // thread, so until its cache is filled the chosen source stays, and the
    // store's answer settles it when it comes.
    subsonic_ = std::make_unique<SubsonicWiring>(*clock_, *artwork_,
                                                 SubsonicWiring::Options{
                                                     .ownPlayback = env_.subsonicPlayback == nullptr,
                                                     .sleepWake = [this] { return &platform_.sleepWake(); },
                                                     .localTrackChanged = localTrackChanged,
                                                     .secretStoreLock = secretStoreLock_.get(),
                                                 });

    const QString settingsPath = env_.settingsPath.isEmpty() ? SettingsStore::defaultFilePath() : env_.settingsPath;
    SettingsStore::Hooks settingsHooks;
    settingsHooks.subsonicCredentialsStored = subsonic_->credentialsStoredCheck();
    settingsHooks.musicAppInstalled = [platform = &platform_] { return platform->musicAppInstalled(); };
    settingsStore_ = std::make_unique<SettingsStore>(settingsPath, *clock_, platform_.loginItem(), std::move(settingsHooks));
    updatesAndCrashes_ = std::make_unique<UpdateCrashWiring>(UpdateCrashWiring::Services{
        .clock = *clock_,
        .opener = platform_.opener(),
        .settings = *settingsStore_,
        .log = logWhileAlive(),
        .updateFramework = env_.updateFramework ? env_.updateFramework() : nullptr,
        .updates = env_.updateSettings.value_or(UpdaterController::BuildSettings::ofThisBuild()),
    });

    if (settingsStore_->subsonicAwaitsSecretStore()) {
        subsonic_->answerLaunchCheck(*settingsStore_);
    }

    // 11. The panel state.
    panelState_ = std::make_unique<PanelState>();

    // The key labels of the layout in force, for the shortcuts and the
    // status lines that name one.
    const KeyLabelTranslator keyLabels = env_.keyLabels ? env_.keyLabels : XkbKeyLabels::forDesktop();

    shortcuts_ = std::make_unique<ShortcutWiring>(ShortcutWiring::Services{
        .registrar = platform_.hotKeyRegistrar(),
        .settings = *settingsStore_,
        .notifications = *notifications_,
        .keyLabels = keyLabels,
        .notOffered = DesktopOffer::shortcutsNotOffered(unfilledSettingsPages(), platform_.songRecognitionAvailable()),
        .actions =
            {
                .ensurePanel = whileAlive([](AppDelegate& d) { d.ensurePanel(); }),
                .togglePanel = whileAlive([](AppDelegate& d) { d.panel_->togglePanel(); }),
                .toggleQuickSearch = whileAlive([](AppDelegate& d) { d.quickSearch().toggle(); }),
                .recogniseSong = whileAlive([](AppDelegate& d) { d.quickSearch().recognise(); }),
                .openSettings = whileAlive([](AppDelegate& d) { d.openSettings(SetupStartSection::settings); }),
            },
        .log = logWhileAlive(),
    });

    // The Spotify sign-in and library are made on first use, its player with
    // the coordinator.
    spotify_ = std::make_unique<SpotifyWiring>(*network_, *clock_, [this]() -> Opener& { return platform_.opener(); },
                                               logWhileAlive());

    playback_ = std::make_unique<PlaybackWiring>(PlaybackWiring::Services{
        .network = *network_,
        .settings = *settingsStore_,
        .clock = *clock_,
        .notifications = *notifications_,
        .artwork = *artwork_,
        .sources = [this]() -> const SourceModules& { return sources_; },
        .appleScriptRunner = platform_.appleScriptRunner(),
        .userDefaults = &userDefaults(),
        .musicAppInstalled = platform_.musicAppInstalled(),
        .playlistOrders = [this]() -> PlaylistOrderStore& { return youtube_->playlistOrders(); },
        .systemNowPlaying = env_.systemNowPlaying,
        .startServices = env_.startServices,
        .logContext = *this,
        .log = logWhileAlive(),
        .keyLabels = keyLabels,
        .localTrackChanged = localTrackChanged,
    });

    youtubeBridge_ = std::make_unique<YouTubeBridgeWiring>(YouTubeBridgeWiring::Services{
        .clock = *clock_,
        .notifications = *notifications_,
        .preference = [self] {
            return self ? self->settingsStore_->youtubeBrowserPreference() : YouTubeBrowserPreference::automatic;
        },
        .browserLauncher = env_.browserLauncher,
    });

    // 13. The panel's window controller, its dismiss monitor with no watches.
    panel_ = std::make_unique<PanelWindowController>(PanelWindowController::Services{
        .clock = *clock_,
        .settings = *settingsStore_,
        .panelState = *panelState_,
        .statusItem = platform_.statusItem(),
        .screens = platform_.screens(),
        .confirmer = panelConfirmer_,
        .reduceMotion = askWhileAlive(&AppDelegate::reduceMotion),
        .log = logWhileAlive(),
        .ensureWindow = whileAlive([](AppDelegate& d) { d.ensurePanel(); }),
        .willShow = whileAlive([](AppDelegate& d) {
            d.youtubeBridge_->requestState();
            if (d.panelState_->mode() == PanelState::Mode::lyrics) {
                d.lyrics_->feed().panelShowsLyrics();
            }
        }),
        .willHide = whileAlive([](AppDelegate& d) {
            d.lyrics_->feed().panelHides();
            d.panelContent_.panelHides();
        }),
        // The notch's click opens or hides the panel itself.
        .togglesPanel = [self = QPointer<AppDelegate>(this)](const QWindow* window) {
            return self && self->surfaces_->notch() && self->surfaces_->notch()->isNotchWindow(window);
        },
        .surface = makePanelSurface(),
    });

    milestonesAbout_ = std::make_unique<MilestoneAboutWiring>(MilestoneAboutWiring::Services{
        .clock = *clock_,
        .network = *network_,
        .opener = [this]() -> Opener& { return platform_.opener(); },
        .defaults = [this]() -> UserDefaults& { return userDefaults(); },
        .reduceMotion = askWhileAlive(&AppDelegate::reduceMotion),
        .log = logWhileAlive(),
    });

    // The status item; inert until launching has finished.
    statusItem_ = std::make_unique<StatusItemWiring>(StatusItemWiring::Services{
        .item = platform_.statusItem(),
        .clock = *clock_,
        .settings = *settingsStore_,
        .shortcuts = *shortcuts_,
        .panel = *panel_,
        .nowPlaying = [self] { return self ? self->playback_->builtNowPlaying() : nullptr; },
        .reduceMotion = askWhileAlive(&AppDelegate::reduceMotion),
        .openAbout = whileAlive([](AppDelegate& d) { d.milestonesAbout_->showAbout(); }),
        .log = logWhileAlive(),
        .quit = whileAlive([](AppDelegate& d) { d.quit(); }),
        .openSettings = whileAlive([](AppDelegate& d) { d.openSettings(SetupStartSection::settings); }),
        .toggleQuickSearch = whileAlive([](AppDelegate& d) { d.quickSearch().toggle(); }),
        // Without a song matcher the menu has no entry that could only fail.
        .recogniseSong = platform_.songRecognitionAvailable()
                             ? whileAlive([](AppDelegate& d) { d.quickSearch().recognise(); })
                             : std::function<void()>{},
    });
    statusItem_->followUpdates(updatesAndCrashes_->updater());

    // The Google account and the YouTube lists, made on first use.
    youtube_ = std::make_unique<YouTubeAccountWiring>(YouTubeAccountWiring::Services{
        .network = *network_,
        .clock = *clock_,
        .artwork = *artwork_,
        .opener = [this]() -> Opener& { return platform_.opener(); },
        .confirm =
            [this](const QString& message, const QString& detail, const QString& action,
                   std::function<void(bool)> answer) {
                panelConfirmer_.confirm(Confirmation{message, detail, action}, std::move(answer));
            },
    });

    userLibrary_ = std::make_unique<UserLibraryWiring>(UserLibraryWiring::Services{
        .clock = *clock_,
        .artwork = *artwork_,
        .notifications = *notifications_,
        .settings = *settingsStore_,
        .userDefaults = [this]() -> UserDefaults& { return userDefaults(); },
    });

    // Every source as the panel, the heart, the library page and Up Next ask it.
    sources_.push_back(std::make_unique<LocalFilesModule>(*playback_));
    sources_.push_back(std::make_unique<SubsonicModule>(*subsonic_, env_.subsonicPlayback));
    sources_.push_back(std::make_unique<SpotifyModule>(*spotify_, env_.spotifyApp));
    sources_.push_back(std::make_unique<YouTubeModule>(
        *youtube_, *settingsStore_,
        [self]() -> YouTubeBridgeWiring* { return self ? self->youtubeBridge_.get() : nullptr; },
        [this]() -> MusicController& { return playback_->music().musicApp(); }));
    sources_.push_back(std::make_unique<MusicModule>(*playback_, platform_.musicAppInstalled()));
    // The rows' cover references load through the artwork service; each
    // source's resolver answers only its own.
    for (const std::unique_ptr<SourceModule>& module : sources_) {
        if (std::optional<ArtworkService::ReferenceResolver> resolver = module->artworkReferenceResolver()) {
            artwork_->addReferenceResolver(std::move(*resolver));
        }
    }

    // 8. The lyrics engine: the sources' own songs first (the user's
    // Subsonic server answers only for its own), then LRCLIB.
    QList<std::shared_ptr<LyricsProviding>> sourceLyrics;
    for (const std::unique_ptr<SourceModule>& module : sources_) {
        if (std::shared_ptr<LyricsProviding> provider = module->lyricsProvider()) {
            sourceLyrics.append(std::move(provider));
        }
    }
    lyrics_ = std::make_unique<LyricsWiring>(LyricsWiring::Services{
        .network = *network_,
        .clock = *clock_,
        .settings = *settingsStore_,
        .sourceProviders = std::move(sourceLyrics),
        .nowPlaying = [self] { return self ? self->playback_->builtNowPlaying() : nullptr; },
        .adPlaying = askWhileAlive(&AppDelegate::adPlaying),
    });

    // The playback extras, over each source's backend.
    playbackExtras_ = std::make_unique<PlaybackExtrasWiring>(PlaybackExtrasWiring::Services{
        .defaults = *userDefaults_,
        .sources = sources_,
    });
    *extrasForStores = &playbackExtras_->controller();

    // The trackpad gestures, the heart, the desktop lyrics and the notch.
    surfaces_ = std::make_unique<DesktopSurfacesWiring>(DesktopSurfacesWiring::Services{
        .clock = *clock_,
        .settings = *settingsStore_,
        .panelState = *panelState_,
        .platform = platform_,
        .defaults = userDefaults(),
        .artwork = *artwork_,
        .accent = *accentColors_,
        .lyrics = *lyrics_,
        .playback = *playback_,
        .sources = sources_,
        .extras = playbackExtras(),
        .panelWindow = [this]() -> QWindow* { return panel_->window(); },
        .player = [this] { return playerModel(); },
        // The panel returns to the player, then shows or hides.
        .openPlayer = whileAlive([](AppDelegate& d) {
            d.panelState_->showPlayer(false);
            d.panel_->togglePanel();
        }),
        .openSettings = whileAlive([](AppDelegate& d) { d.openSettings(SetupStartSection::automatic); }),
        .reduceMotion = askWhileAlive(&AppDelegate::reduceMotion),
        .adPlaying = askWhileAlive(&AppDelegate::adPlaying),
        .log = logWhileAlive(),
    });

    searchPanels_ = std::make_unique<SearchPanelsWiring>(SearchPanelsWiring::Services{
        .playback = *playback_,
        .userLibrary = *userLibrary_,
        .sources = sources_,
        .settings = *settingsStore_,
        .clock = *clock_,
        .artwork = *artwork_,
        .shortcuts = *shortcuts_,
        .platform = platform_,
        .panelState = *panelState_,
        .panelWindow = [self]() -> QQuickWindow* { return self ? self->panel_->window() : nullptr; },
        .openSettings = whileAlive<SetupStartSection>(
            [](AppDelegate& d, SetupStartSection section) { d.openSettings(section); }),
        .reduceMotion = askWhileAlive(&AppDelegate::reduceMotion),
        .log = logWhileAlive(),
    });
}


AppDelegate::~AppDelegate()
{
    // The YouTube driver asks for the controller after every wait; from here
    // on it finds none, also when the bridge's end resumes its waits.
    youtubeBridge_->dropController();
    // Its answer would reach the settings, which go before it.
    subsonic_->stopLaunchCheck();
    // Its grabs go back while the registrar it holds them with still exists.
    shortcuts_.reset();
    panel_->destroyWindow();
}

PlaybackExtrasController& AppDelegate::playbackExtras() const
{
    return playbackExtras_->controller();
}

SubsonicStore* AppDelegate::subsonicStore()
{
    return subsonic_->store();
}

NotchWiring* AppDelegate::notch() const
{
    return surfaces_->notch();
}

bool AppDelegate::adPlaying() const
{
    CoordinatorWiring* coordinator = playback_->builtCoordinator();
    return coordinator
           && std::any_of(sources_.begin(), sources_.end(), [coordinator](const std::unique_ptr<SourceModule>& module) {
                  return module->playsAdvert(*coordinator);
              });
}

bool AppDelegate::ensurePanel()
{
    if (panel_->window()) {
        return true;
    }
    // The view types, and the symbol fonts with them, before the models.
    registerViewTypes();
    Motion::shared().setReduceMotion(reduceMotion());
    CoordinatorWiring& coordinator = playback_->coordinator();
    panelContent_.build(*panel_, PanelWiring::Services{
                                     .artwork = *artwork_,
                                     .accentColors = *accentColors_,
                                     .clock = *clock_,
                                     .settings = *settingsStore_,
                                     .panelState = *panelState_,
                                     .notifications = *notifications_,
                                     .userDefaults = userDefaults(),
                                     .lyrics = lyrics_->engine(),
                                     .coordinator = coordinator,
                                     .sources = sources_,
                                     .userLibrary = *userLibrary_,
                                     .queue = [this]() -> QueueStore& { return queueStore(); },
                                     .lastfm = [this]() -> LastFMService& { return playback_->scrobbling().lastfm(); },
                                     .updater = &updatesAndCrashes_->updater(),
                                     .openSettings = [this] { openSettings(SetupStartSection::settings); },
                                     .reduceMotion = reduceMotion(),
                                     .adPlaying = askWhileAlive(&AppDelegate::adPlaying),
                                     .motionArtwork = motionArtwork(),
                                     .searchPane = [this]() -> QObject* { return &searchPanels_->searchPane(); },
                                     .confirmer = panelConfirmer_,
                                     .log = logWhileAlive(),
                                     .quickSearchWindow =
                                         [this] { return searchPanels_->builtQuickSearchWindow(); },
                                     .gestures = surfaces_->gestures(),
                                     .playbackExtras = playbackExtras_->controller(),
                                     .desktopLyricsStatus = surfaces_->desktopLyrics()
                                                                ? surfaces_->desktopLyrics()->statusWhereAvailable()
                                                                : nullptr,
                                     .heartBridge = surfaces_->heart(),
                                 });
    return panel_->window() != nullptr;
}

MotionArtworkController& AppDelegate::motionArtwork()
{
    if (!motionArtwork_) {
        motionArtwork_ = std::make_unique<MotionArtworkWiring>(*network_, *clock_,
                                                               MotionArtworkController::Services{
                                                                   .catalogue = playback_->music().motionCatalogue(),
                                                                   .lowPower = platform_.lowPowerMode(),
                                                                   .reduceMotion = askWhileAlive(&AppDelegate::reduceMotion),
                                                                   .defaults = userDefaults(),
                                                                   .log = logWhileAlive(),
                                                               });
    }
    return motionArtwork_->controller();
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (launched_) {
        return;
    }
    launched_ = true;
    // 1. The retired preview variable only earns a warning.
    if (QProcessEnvironment::systemEnvironment().contains(QStringLiteral("LARKSPIN_UI_PREVIEW"))) {
        log(QStringLiteral("ignoring LARKSPIN_UI_PREVIEW: the UI preview hook is DEBUG-only and now uses "
                           "--ui-preview. Clear it with: unset LARKSPIN_UI_PREVIEW"),
            QStringLiteral("app"));
    }
    // 2. Cache folders.
    CachePaths::ensureCacheDirectories();
    // 5. An accessory: closing windows never quits.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->setQuitOnLastWindowClosed(false);
    }
    // 6. The main menu's Quit.
    installEditMenu();
    // 7. Crash reports, when the user allows them and the build names an endpoint.
    updatesAndCrashes_->startCrashReporting();
    // 21. Not on screen until the user asks.
    panelState_->setPanelVisible(false);
    // 29. The status item first, at rest: its song title comes from the
    // coordinator, whose stores and system now-playing would hold the item
    // back for as long again as the item itself takes. They follow on the
    // next turn, and the item's title with them.
    statusItem_->install();
    onNextTurn(this, [this] { finishLaunching(); });
}

void AppDelegate::finishLaunching()
{
    // The desktop's watchers, before the stores and surfaces that follow
    // them: none of them serves the status item.
    platform_.makeWatchers();
    followDesktopAnimations();
    // 8. The coordinator and the stores before it (its poll task starts here).
    playback_->coordinator();
    // The trackpad gestures, before the panel that shows them.
    surfaces_->startGestures();
    // 10-19. The panel is built when it first opens (ensurePanel): its
    // window, QML engine and scene graph cost a sixth of a start-up and a
    // software OpenGL stack, and many sessions never open it.
    // 11. The silent update check; automatic checks follow the setting (D16).
    updatesAndCrashes_->startUpdates();
    // 23. Lyrics subscriptions.
    installLaunchSubscriptions();
    // 25, 31. The usage milestones follow the settings and the displayed
    // state; the install location is looked at once.
    milestonesAbout_->startAtLaunch(*settingsStore_, playback_->nowPlaying());
    // 32. Background services, once the item and the coordinator are up:
    // nothing in them serves the first second.
    if (env_.startServices) {
        onNextTurn(this, [this] { startServices(); });
    }
    // 35. Global hot keys.
    shortcuts_->dispatcher().install();
    // 40. Panel and store subscriptions; they give the item its title.
    statusItem_->installSubscriptions();
    panel_->installSubscriptions(playback_->nowPlaying());
    // 41. The YouTube playlist run follows the displayed state; Up Next takes previous and next.
    installQueueSubscriptions();
    // A first launch guides the user through the first-run card.
    if (env_.openFirstRunCard && !settingsStore_->setupCompleted()) {
        openSettings(SetupStartSection::automatic);
    }
    showPanelWithoutTray();
    connect(&platform_.statusItem(), &StatusItem::buttonChanged, this, [this] { showPanelWithoutTray(); });
}

void AppDelegate::followDesktopAnimations()
{
    desktopAnimations_ = platform_.desktopAnimations();
    if (!desktopAnimations_) {
        return;
    }
    // The answer comes after the views exist: they follow it.
    connect(desktopAnimations_, &DesktopAnimations::reduceMotionChanged, this, [this] {
        Motion::shared().setReduceMotion(reduceMotion());
        if (MiniPlayerModel* model = panelContent_.playerModel()) {
            model->setReduceMotion(reduceMotion());
        }
        if (statusItem_) {
            statusItem_->reduceMotionChanged();
        }
    });
}

void AppDelegate::showPanelWithoutTray()
{
    if (shownWithoutTray_ || platform_.statusItem().hasButton()) {
        return;
    }
    shownWithoutTray_ = true;
    log(QStringLiteral("no system tray on this desktop; the player panel shows instead and a second launch "
                       "toggles it"),
        QStringLiteral("app"));
    // The panel shows floating, and a later launch toggles it; not over the
    // first-run card or the settings.
    panel_->showUnlessSettingsOpen();
}

void AppDelegate::startServices()
{
    youtubeBridge_->start(env_.bridgePort, &playback_->music().broadcasts());
    playbackExtras_->followSources();
    // A first launch made the setup window, and its facts, before this.
    if (settingsWindows_) {
        settingsWindows_->attachBridge(youtubeBridge_->bridge());
    }
    youtubeBridge_->startChromeHost();
}

void AppDelegate::installEditMenu()
{
    QCoreApplication::instance()->installEventFilter(new QuitShortcut(whileAlive([](AppDelegate& d) { d.quit(); }), this));
}

void AppDelegate::installLaunchSubscriptions()
{
    surfaces_->makeAtLaunch();
    lyrics_->feed().installSubscriptions();
    statusItem_->presenter().setSongInNotch([this] { return surfaces_->songInNotch(); });
    surfaces_->followNotch(whileAlive([](AppDelegate& d) { d.statusItem_->presenter().refresh(); }));
    userLibrary_->followPlays(playback_->nowPlaying(), askWhileAlive(&AppDelegate::adPlaying));
    CoordinatorWiring& coordinator = playback_->coordinator();
    if (SystemNowPlaying* target = coordinator.systemNowPlaying()) {
        systemNowPlayingModes_ = SystemNowPlayingModesWiring::make({
            .target = *target,
            .settings = *settingsStore_,
            .nowPlaying = coordinator.nowPlaying(),
            .extras = playbackExtras(),
            .playlists = SystemNowPlayingModesWiring::playlistSeams(youtube_->playlistStore(),
                                                                    playback_->music().musicAppLibrary()),
        });
    }
}

void AppDelegate::handleHandOver(const QStringList& arguments)
{
    const QList<QUrl> urls = UrlSchemeRouter::urlsIn(arguments);
    if (urls.isEmpty()) {
        applicationShouldHandleReopen();
        return;
    }
    openURLs(urls);
}

void AppDelegate::openURLs(const QList<QUrl>& urls)
{
    UrlSchemeRouter::route(urls, {[this](const QUrl& callback) { spotify_->library().handleAuthCallback(callback); }});
}

bool AppDelegate::applicationShouldHandleReopen()
{
    // Without a tray a launch is the only way to reach the panel, so it
    // hides it too.
    if (platform_.statusItem().hasButton()) {
        panel_->showPanel();
    } else {
        panel_->togglePanel();
    }
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    if (DesktopLyricsWiring* desktopLyrics = surfaces_->desktopLyrics()) {
        desktopLyrics->recordCleanExit();
    }
    playback_->prepareForTermination(scrobbleQueueWriteTimeoutMs);
}

void AppDelegate::quit()
{
    if (env_.quit) {
        env_.quit();
    } else {
        QCoreApplication::quit();
    }
}

bool AppDelegate::reduceMotion() const
{
    if (env_.reduceMotion) {
        return env_.reduceMotion();
    }
    return desktopAnimations_ && desktopAnimations_->reduceMotion();
}

std::function<bool()> AppDelegate::askWhileAlive(bool (AppDelegate::*question)() const)
{
    return [self = QPointer<AppDelegate>(this), question] { return self && (self.data()->*question)(); };
}

AppDelegate::LogFunction AppDelegate::logWhileAlive()
{
    return whileAlive<const QString&, const QString&>(
        [](AppDelegate& d, const QString& message, const QString& category) { d.log(message, category); });
}

void AppDelegate::log(const QString& message, const QString& category) const
{
    if (env_.log) {
        env_.log(message, category);
    } else {
        LogService::shared().log(message, category);
    }
}

} // namespace larkspin
