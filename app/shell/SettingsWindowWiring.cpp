// The settings window and the first-run card: their models, their pages and
// the onboarding playback over the application's stores.
#include "app/shell/SettingsWindowWiring.h"

#include "app/shell/ProductAddresses.h"
#include "lifecycle/UpdaterController.h"
#include "app/shell/ArtworkAdapters.h"
#include "app/shell/CoordinatorWiring.h"
#include "app/shell/PanelWindowController.h"
#include "app/shell/PlaybackWiring.h"
#include "app/shell/ScrobbleWiring.h"
#include "app/shell/UserLibraryWiring.h"
#include "app/shell/ViewTypes.h"
#include "artwork/ArtworkImageCache.h"
#include "artwork/ArtworkService.h"
#include "core/AppConfig.h"
#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
#include "nowplaying/MediaRemoteFallback.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "platform/BrowserLauncher.h"
#include "platform/Opener.h"
#include "platform/linux/DialogFolderChooser.h"
#include "platform/linux/PortalFolderChooser.h"
#include "platform/linux/FileManagerRevealer.h"
#include "platform/standin/StandinFeedback.h"
#include "platform/standin/StandinMusicPermissions.h"
#include "platform/standin/StandinSystemSettingsOpener.h"
#include "scrobbling/LastFMService.h"
#include "scrobbling/ListenBrainzService.h"
#include "scrobbling/ScrobblePreferences.h"
#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "ui/onboarding/OnboardingCoverProvider.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingPlayback.h"
#include "ui/onboarding/OnboardingSetupPolicy.h"
#include "ui/setup/BridgeSetupFacts.h"
#include "ui/setup/CacheClearer.h"
#include "ui/setup/DesktopLyricsPageModel.h"
#include "ui/setup/FloatingPlayerPage.h"
#include "ui/setup/MusicFolderChoice.h"
#include "ui/setup/ScrobblingPages.h"
#include "ui/setup/SettingsPageServices.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/SetupView.h"
#include "ui/setup/SetupWindowCoordinator.h"
#include "ui/setup/TextColourSwatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

namespace larkspin {

// The steps follow their dependencies: the engine, what the sources offer, the models, the page
// services, and last the window coordinator, which is handed all of these. The parameter is spent
// once s_ has been moved from it, so everything below reads s_.
SettingsWindowWiring::SettingsWindowWiring(Services services)
    : s_(std::move(services))
{
    // The view types before the engine imports their module.
    registerViewTypes();
    // Reaches further than it looks: makeEngine() calls onboardingPlayback(), which asks for the
    // now-playing service and the coordinator. Both therefore exist before the sources are asked
    // below.
    engine_ = makeEngine();
    // One SettingsReach passes through the sources in turn, and each may add to it. It is local to
    // the constructor, so what is needed later has to be copied out here or gathered again.
    SettingsReach reach;
    for (const auto& source : s_.sources)
        source->reachFromSettings(reach);
    // Every run has the browser bridge's module, whose defaults the facts read.
    Q_ASSERT(reach.bridgeDefaults);
    setupBridge_ = std::make_unique<BridgeSetupFacts>(reach.youtubeBridge, *reach.bridgeDefaults, s_.clock);
    musicPermissions_ = std::make_unique<StandinMusicPermissions>();
    settingsOpener_ = std::make_unique<StandinSystemSettingsOpener>();
    fileRevealer_ = std::make_unique<FileManagerRevealer>(QDBusConnection::sessionBus(), s_.programs);

    // The values go in by position, so their order must match the members of SetupModel::Services.
    // The four objects dereferenced here have to be made above this point.
    SetupModel::Services model{s_.settings,
                               s_.clock,
                               *setupBridge_,
                               *musicPermissions_,
                               *settingsOpener_,
                               *fileRevealer_,
                               // Where the program runs from is its installed place here.
                               [] { return true; },
                               QCoreApplication::applicationFilePath(),
                               [panel = &s_.panel] { panel->showPanel(); },
                               {},
                               reach.openInChrome,
                               s_.log,
                               s_.musicAppInstalled};
    setupModel_ = std::make_unique<SetupModel>(std::move(model));

    // Clearing takes two steps, the service's own cache and then the image cache reached through
    // it. The lambda holds the service's pointer and does not need `this`.
    ArtworkService* artwork = &s_.artwork;
    cacheClearer_ = std::make_unique<CacheClearer>(CacheClearer::Services{AppConfig::cacheDir(), s_.userLibrary.favorites(),
                                                                         [artwork] {
                                                                             artwork->clearCache();
                                                                             artwork->imageCache().clear();
                                                                         }});
    announcer_ = std::make_unique<StandinAccessibilityAnnouncer>();
    haptics_ = std::make_unique<StandinHapticFeedback>();
    // A plain pointer is enough for the lambda below: cacheClearer_ is declared before
    // pageServices_, so it is destroyed after it. The same order covers the announcer and the
    // haptics, which are passed by reference.
    CacheClearer* clearer = cacheClearer_.get();
    pageServices_ = std::make_unique<SettingsPageServices>(SettingsPageServices{
        s_.updater, s_.opener, s_.hotKeys, *announcer_, *haptics_, [clearer] { return clearer->clear(); }, s_.quit,
        ProductAddresses::websiteBase(), ProductAddresses::supportEmail()});
    pageServices_->youtubeSignIn = reach.youtubeSignIn;
    pageServices_->songRecognition = s_.songRecognition;
    pageServices_->crashReports = s_.crashReports;
    pageServices_->usageCounts = s_.usageCounts;
    // Safari's roads come with the bridge (attachBridge) where Safari is on
    // the system; until then, and elsewhere, the pages show Chromium's alone.
    pageServices_->youtubeHome = QUrl(ProductAddresses::youtubeHome());
    // The status item draws the song beside its icon where the tray host
    // draws labels, and is an icon with a tip elsewhere.
    pageServices_->statusItem = &s_.statusItem;
    UpdaterController* updater = &s_.updater;

    // Also filled by position. onboardingPlayback() returns the object makeEngine() has already
    // made, and pageServices_ goes in as a pointer to the object that attachBridge() writes to
    // later. The callbacks that capture `this` rely on two things: this class can be neither
    // copied nor moved, and coordinator_ is its last member, so it is destroyed before the members
    // they use.
    SetupWindowCoordinator::Services windows{s_.settings,
                                             *setupModel_,
                                             s_.userDefaults,
                                             s_.clock,
                                             *engine_,
                                             &onboardingPlayback(),
                                             [updater] { return updater->updateAvailable(); },
                                             AppConfig::version(),
                                             AppConfig::buildNumber(),
                                             {},
                                             AppConfig::displayName(),
                                             [this](SetupView& view) { return makeSettingsPages(view); },
                                             pageServices_.get(),
                                             s_.unfilled,
                                             [this](SetupView& view) { return makeOnboardingFlow(view); },
                                             &s_.windowBlur,
                                             [panel = &s_.panel]() -> std::optional<QRect> {
                                                 return panel->openingFrame();
                                             },
                                             [this] { return makeEngine(); }};
    coordinator_ = std::make_unique<SetupWindowCoordinator>(std::move(windows));
    // The panel hides while a settings window is open and comes back after.
    coordinator_->onShow = [panel = &s_.panel] { panel->settingsDidShow(); };
    coordinator_->onDismiss = [panel = &s_.panel] { panel->settingsDidDismiss(); };
    // The card's last page asks the user to open the panel: a card it would
    // cover steps below it (where the panel first opens is only a guess
    // before its content is made).
    QObject::connect(&s_.panel, &PanelWindowController::panelShown, coordinator_.get(),
                     [coordinator = coordinator_.get(), panel = &s_.panel] {
                         // The window coordinator is the connection's context object, so Qt drops
                         // the connection when it is destroyed and this pointer is not used after
                         // that.
                         coordinator->keepClearOf(panel->openingFrame());
                     });
}

// Defined here, where the types the header only forward-declares are complete, as unique_ptr needs
// in order to delete them.
SettingsWindowWiring::~SettingsWindowWiring() = default;

// Each call returns a separate engine with the same setup: the constructor keeps one, and the
// coordinator can ask for more through its callback. They all share the single onboarding
// playback, which the first call creates.
std::unique_ptr<QQmlEngine> SettingsWindowWiring::makeEngine()
{
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    TextColourSwatch::install(*engine);
    installOnboardingCover(*engine, onboardingPlayback());
    return engine;
}

void SettingsWindowWiring::attachBridge(YouTubeSafariExtensionBridge* bridge)
{
    setupBridge_->attach(bridge);
    // Safari's roads only where Safari is: elsewhere the pages show the
    // Chromium extension's road alone.
    if (SafariRoads roads = BridgeSetupFacts::safariRoads(bridge); roads.onSystem()) {
        // makeOnboardingFlow() copies this field when it builds a card, so a card made before this
        // call keeps the roads it was given then. Where Safari is not on the system, the field
        // stays as it was.
        pageServices_->safari = std::move(roads);
    }
}

// Builds a map from page name to page model for one window. The sources add their pages first,
// because the shared pages below use objects that the sources provide.
QVariantMap SettingsWindowWiring::makeSettingsPages(SetupView& view)
{
    // A chooser supplied by the caller wins. Otherwise one is made on first need and kept in a
    // member, so later settings windows reuse it.
    FolderChooser* chooser = s_.folderChooser;
    if (!chooser) {
        if (!ownedFolderChooser_) {
            // The desktop's own chooser where a portal offers one, else Qt's.
            ownedFolderChooser_ = std::make_unique<PortalFolderChooser>(QDBusConnection::sessionBus(),
                                                                        std::make_unique<DialogFolderChooser>());
        }
        chooser = ownedFolderChooser_.get();
    }
    // Called for its effect, with the result ignored; it has to come before the sources build
    // their pages and before scrobbling() is used below.
    s_.playback.nowPlaying(); // the stores the pages drive, with their drivers
    QVariantMap pages;
    SettingsPages sourcePages{
        .pages = pages,
        .owner = view,
        .settings = s_.settings,
        .clock = s_.clock,
        .opener = s_.opener,
        .folderChooser = *chooser,
    };
    // This loop must finish before the floating-player page is built: localFiles, folderChoice and
    // spotifyApp are not set in the braces above, and are read from sourcePages just after it.
    for (const auto& source : s_.sources)
        source->addSettingsPages(sourcePages);
    // Every run has the music folder's module, whose chooser this page shares.
    Q_ASSERT(sourcePages.localFiles && sourcePages.folderChoice);
    FloatingPlayerPage::Services player{s_.settings,          *setupModel_,           *sourcePages.localFiles,
                                        *sourcePages.folderChoice, sourcePages.spotifyApp, &s_.userLibrary.recents(),
                                        view.setupGate(),     &s_.playbackExtras};
    // The map holds a bare pointer; the page is a child of the view and is deleted with it.
    // insert() replaces an entry of the same name, so this page would win over one a source had
    // added as "Floating player".
    pages.insert(QStringLiteral("Floating player"), QVariant::fromValue<QObject*>(new FloatingPlayerPage(player, &view)));
    // The scrobbling services come with the play log, which the coordinator made.
    auto* scrobbling = new ScrobblingPages(
        ScrobblingPages::Services{s_.playback.scrobbling().lastfm(), s_.playback.scrobbling().listenbrainz(), s_.playback.scrobbling().preferences(), s_.opener,
                                  MediaRemoteFallback::isAvailable()},
        &view);
    // Both names lead to the same object, so the two pages share its state, and it is deleted
    // once, with the view.
    pages.insert(QStringLiteral("Last.fm"), QVariant::fromValue<QObject*>(scrobbling));
    pages.insert(QStringLiteral("ListenBrainz"), QVariant::fromValue<QObject*>(scrobbling));
    pages.insert(QStringLiteral("Desktop"), QVariant::fromValue<QObject*>(new DesktopLyricsPageModel(
                                                s_.settings, s_.desktopLyricsEnergy, s_.clock, &view)));
    return pages;
}

// Made on first use, which is the makeEngine() call inside the constructor. The engines' cover and
// the first-run card then work on this one object.
OnboardingPlayback& SettingsWindowWiring::onboardingPlayback()
{
    if (onboardingPlayback_) {
        return *onboardingPlayback_;
    }
    // The Music driver is looked up once, here, and its pointer kept in the callback. If there is
    // none at this moment, refreshing does nothing from then on.
    onboardingPlayback_ = std::make_unique<OnboardingPlayback>(OnboardingPlayback::Services{
        .settings = s_.settings,
        .defaults = s_.userDefaults,
        .clock = s_.clock,
        .nowPlaying = &s_.playback.nowPlaying(),
        .loadImage = ArtworkAdapters::imageLoader(s_.artwork),
        .refreshMusicAutomation = [music = s_.playback.coordinator().driver<MusicDriver>()] {
            if (music) {
                music->refreshMusicAutomation();
            }
        },
        .log = s_.log,
    });
    onboardingPlayback_->playerShowing = [panel = &s_.panel] { return panel->isPanelShowing(); };
    onboardingPlayback_->bringCard = [this] {
        // The playback is made before the coordinator, so this callback exists for a while with no
        // windows to look through.
        if (!coordinator_) {
            return;
        }
        SetupWindowCoordinator& windows = *coordinator_;
        // A replayed card comes first. Failing that, the main window counts only while it shows
        // the guided flow, so an ordinary settings window is not pulled to the front.
        QQuickWindow* card = windows.replayWindow();
        if (!card && windows.windowIsGuidedFlow()) {
            card = windows.window();
        }
        // A hidden card stays hidden. Raising changes the stacking, while activation is only a
        // request that the window system may turn down.
        if (card && card->isVisible()) {
            card->raise();
            card->requestActivate();
        }
    };
    return *onboardingPlayback_;
}

// Builds the flow for one card: the host callbacks lead back to its view, and the services lead to
// the application's stores.
QObject* SettingsWindowWiring::makeOnboardingFlow(SetupView& view)
{
    s_.playback.nowPlaying(); // the coordinator and the Spotify app controller
    // The constructor's own SettingsReach is gone by now, so the sources are asked again, after
    // the call above has made what they report.
    SettingsReach reach;
    for (const auto& source : s_.sources)
        source->reachFromSettings(reach);
    SpotifyAppControl* spotify = reach.spotifyApp;
    // This pointer turns null when the view is destroyed. The callbacks below then return an empty
    // list or do nothing, where a captured reference would dangle.
    const QPointer<SetupView> owner(&view);
    OnboardingFlow::Host host;
    host.picks = [owner] { return owner ? owner->onboardingSourcePicks() : QList<PlaybackSource>{}; };
    host.setPicks = [owner](QList<PlaybackSource> picks) {
        if (owner) {
            owner->setOnboardingSourcePicks(std::move(picks));
        }
    };
    host.fillPicks = [owner](QList<PlaybackSource> picks) {
        if (owner) {
            owner->fillOnboardingSourcePicks(std::move(picks));
        }
    };
    const QList<PlaybackSource> picks = view.onboardingSourcePicks();
    // The first pick counts only while setup is unfinished. With picks A and B, an unfinished
    // setup starts at A and a completed one at the saved source; with no picks it is the saved
    // source either way, which also keeps first() off an empty list.
    host.startingSource = s_.settings.setupCompleted() || picks.isEmpty() ? s_.settings.playbackSource()
                                                                            : picks.first();
    // Worked out once, as the flow is made: this text does not follow Spotify being started or
    // installed later.
    host.spotifyStatusLine = OnboardingSetupPolicy::spotifyCaption(spotify && spotify->isRunning(), spotify && spotify->isInstalled());
    host.onFinish = [owner](OnboardingReadyAction action) {
        if (owner) {
            owner->finishGuidedFlow(action);
        }
    };
    // Named members here, unlike the positional lists in the constructor. The picture shows the
    // notch unless the unfilled pages include it: a set holding SetupSection::notch gives false,
    // an empty set gives true.
    OnboardingFlow::Services services{
        .settings = s_.settings,
        .model = *setupModel_,
        .hotKeys = s_.hotKeys,
        .playback = onboardingPlayback(),
        .spotifyApp = *spotify,
        .notifications = s_.notifications,
        .defaults = s_.userDefaults,
        .clock = s_.clock,
        .announcer = announcer_.get(),
        .haptics = haptics_.get(),
        .openAddress = [opener = &s_.opener](const QUrl& url) { opener->open(url); },
        // The settings pages' roads: the card and the YouTube page agree on Safari.
        .safari = pageServices_ ? pageServices_->safari : SafariRoads{},
        .pictureShowsNotch = !s_.unfilled.contains(SetupSection::notch),
        .youtubeHome = ProductAddresses::youtubeHome(),
        .spotifyDownload = ProductAddresses::spotifyDownload(),
        .log = s_.log,
    };
    // The view is the parent and deletes the flow, so the caller must not. Both structs are moved
    // from and must not be read after this.
    return new OnboardingFlow(std::move(services), std::move(host), &view);
}

} // namespace larkspin
