#include "app/shell/AppDelegate.h"

#include "services/OAuthConfig.h"
#include "services/ProductAddresses.h"
#include "services/UpdaterController.h"
#include "artwork/ArtworkImageCache.h"
#include "artwork/ArtworkService.h"
#include "core/AppConfig.h"
#include "library/FavoriteArtworkLookup.h"
#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
#include "nowplaying/MediaRemoteFallback.h"
#include "platform/linux/DesktopOpener.h"
#include "platform/standin/StandinFeedback.h"
#include "ui/setup/CacheClearer.h"
#include "ui/setup/SettingsPageServices.h"
#include "ui/setup/SetupSectionPolicy.h"
#include "core/UserDefaults.h"
#include "platform/BrowserLauncher.h"
#include "platform/linux/DialogFolderChooser.h"
#include "platform/linux/FileManagerRevealer.h"
#include "platform/standin/StandinMusicPermissions.h"
#include "platform/standin/StandinSystemSettingsOpener.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "ui/setup/BridgeSetupFacts.h"
#include "ui/setup/FloatingPlayerPage.h"
#include "ui/setup/PlaylistStoreSignIn.h"
#include "ui/setup/LocalFilesPage.h"
#include "ui/setup/MusicFolderChoice.h"
#include "ui/setup/ScrobblingPages.h"
#include "ui/setup/ServerPage.h"
#include "ui/setup/SpotifySettingsPage.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/SetupView.h"
#include "ui/setup/SetupWindowCoordinator.h"
#include "app/shell/ArtworkAdapters.h"
#include "ui/onboarding/OnboardingCoverProvider.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingPlayback.h"
#include "ui/onboarding/OnboardingSetupPolicy.h"
#include "ui/setup/SpotifyAccountPane.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "ui/chrome/FloatingPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QQmlEngine>

namespace larkspin {

FavoritesStore& AppDelegate::favoritesStore()
{
    if (!favorites_) {
        favoriteArtwork_ = std::make_unique<ArtworkServiceLookup>(artworkService());
        FavoritesStore::Dependencies deps;
        deps.supportDir = AppConfig::supportDir();
        deps.cacheDir = AppConfig::cacheDir();
        deps.notifications = notifications_.get();
        deps.artwork = favoriteArtwork_.get();
        deps.metadataLookupEnabled = [settings = settingsStore_.get()] {
            return settings->artworkSource() == ArtworkSource::apple;
        };
        favorites_ = std::make_unique<FavoritesStore>(*clock_, std::move(deps));
    }
    return *favorites_;
}

RecentHistoryStore& AppDelegate::recentHistory()
{
    if (!recents_) {
        if (!userDefaults_) {
            userDefaults_ = std::make_unique<UserDefaults>();
        }
        recents_ = std::make_unique<RecentHistoryStore>(
            *clock_, RecentHistoryStore::Dependencies{AppConfig::supportDir(), userDefaults_.get(), {}});
    }
    return *recents_;
}

void AppDelegate::openSettings(SetupStartSection section)
{
    setupCoordinator().show(section);
}

SetupWindowCoordinator& AppDelegate::setupCoordinator()
{
    if (setupCoordinator_) {
        return *setupCoordinator_;
    }
    registerViewTypes();
    if (!settingsEngine_) {
        settingsEngine_ = std::make_unique<QQmlEngine>();
        settingsEngine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    if (!userDefaults_) {
        userDefaults_ = std::make_unique<UserDefaults>();
    }
    setupBridge_ = std::make_unique<BridgeSetupFacts>(bridge_.get(), *defaults_, *clock_);
    musicPermissions_ = std::make_unique<StandinMusicPermissions>();
    settingsOpener_ = std::make_unique<StandinSystemSettingsOpener>();
    fileRevealer_ = std::make_unique<FileManagerRevealer>(QDBusConnection::sessionBus(), *browserLauncher_);

    const QPointer<AppDelegate> self(this);
    SetupModel::Services model{*settingsStore_,
                               *clock_,
                               *setupBridge_,
                               *musicPermissions_,
                               *settingsOpener_,
                               *fileRevealer_,
                               // Where the program runs from is its installed place here.
                               [] { return true; },
                               QCoreApplication::applicationFilePath(),
                               [self] {
                                   if (self) {
                                       self->panel_->showPanel();
                                   }
                               },
                               {},
                               [self](const QString& url) {
                                   if (self) {
                                       self->openInBrowser(url, YouTubeBrowser::chrome);
                                   }
                               },
                               [self](const QString& message, const QString& category) {
                                   if (self) {
                                       self->log(message, category);
                                   }
                               }};
    setupModel_ = std::make_unique<SetupModel>(std::move(model));

    if (!opener_) {
        opener_ = std::make_unique<DesktopOpener>();
    }
    updater_ = std::make_unique<FeedUpdaterController>(*opener_, FeedUpdaterController::buildFeedAddress());
    ArtworkService* artwork = artwork_.get();
    cacheClearer_ = std::make_unique<CacheClearer>(CacheClearer::Services{AppConfig::cacheDir(), favoritesStore(),
                                                                         [artwork] {
                                                                             artwork->clearCache();
                                                                             artwork->imageCache().clear();
                                                                         }});
    announcer_ = std::make_unique<StandinAccessibilityAnnouncer>();
    haptics_ = std::make_unique<StandinHapticFeedback>();
    CacheClearer* clearer = cacheClearer_.get();
    pageServices_ = std::make_unique<SettingsPageServices>(SettingsPageServices{
        *updater_, *opener_, *hotKeys_, *announcer_, *haptics_, [clearer] { return clearer->clear(); },
        [self] {
            if (self) {
                self->quit();
            }
        },
        ProductAddresses::websiteBase(), ProductAddresses::supportEmail()});
    pageServices_->youtubeSignIn = &youtubeSignIn();
    // Safari is not on this desktop: no roads, and the page says so.
    pageServices_->youtubeHome = QUrl(ProductAddresses::youtubeHome());
    UpdaterController* updater = updater_.get();

    SetupWindowCoordinator::Services windows{*settingsStore_,
                                             *setupModel_,
                                             *userDefaults_,
                                             *clock_,
                                             *settingsEngine_,
                                             &onboardingPlayback(),
                                             [updater] { return updater->updateAvailable(); },
                                             AppConfig::version(),
                                             AppConfig::buildNumber(),
                                             {},
                                             AppConfig::displayName(),
                                             [self](SetupView& view) {
                                                 return self ? self->makeSettingsPages(view) : QVariantMap();
                                             },
                                             pageServices_.get(),
                                             unfilledSettingsPages(),
                                             [self](SetupView& view) {
                                                 return self ? self->makeOnboardingFlow(view) : nullptr;
                                             }};
    setupCoordinator_ = std::make_unique<SetupWindowCoordinator>(std::move(windows));
    installOnboardingCover(*settingsEngine_, onboardingPlayback());
    setupCoordinator_->onShow = [self] {
        if (self) {
            self->panel_->settingsDidShow();
        }
    };
    setupCoordinator_->onDismiss = [self] {
        if (self) {
            self->panel_->settingsDidDismiss();
        }
    };
    return *setupCoordinator_;
}

YouTubeSignIn& AppDelegate::youtubeSignIn()
{
    if (!youtubeSignIn_) {
        youtubeSignIn_ = std::make_unique<PlaylistStoreSignIn>(playlistStore(), !OAuthConfig().clientID().isEmpty());
    }
    return *youtubeSignIn_;
}

QSet<SetupSection> AppDelegate::unfilledSettingsPages() const
{
    QSet<SetupSection> unfilled = SetupSectionPolicy::unfilledOnThisSystem();
    // An environment that brings its own Subsonic player has no store for
    // the Server page to drive (see makeSettingsPages).
    if (env_.subsonicPlayback) {
        unfilled.insert(SetupSection::server);
    }
    return unfilled;
}

QVariantMap AppDelegate::makeSettingsPages(SetupView& view)
{
    FolderChooser* chooser = env_.folderChooser;
    if (!chooser) {
        if (!ownedFolderChooser_) {
            ownedFolderChooser_ = std::make_unique<DialogFolderChooser>();
        }
        chooser = ownedFolderChooser_.get();
    }
    nowPlaying(); // the stores the pages drive, with their drivers
    LocalFilesStore& localFiles = localFilesStore();
    auto* folderChoice = new MusicFolderChoice(*chooser, localFiles, &view);
    FloatingPlayerPage::Services player{*settingsStore_, *setupModel_, localFiles, *folderChoice, spotifyApp_,
                                        &recentHistory(), view.setupGate()};
    QVariantMap pages{
        {QStringLiteral("Floating player"), QVariant::fromValue<QObject*>(new FloatingPlayerPage(player, &view))},
        {QStringLiteral("Local files"),
         QVariant::fromValue<QObject*>(new LocalFilesPage(*settingsStore_, localFiles, *folderChoice, &view))},
    };
    // The account part of the Spotify page.
    SpotifyAccountPane::Services spotify{spotifyLibrary(), spotifyAuth(), *clock_, *opener_,
                                         [](const QString& text) {
                                             QClipboard* clipboard = QGuiApplication::clipboard();
                                             clipboard->clear();
                                             clipboard->setText(text);
                                         },
                                         SpotifyAccountPane::dashboardAddress()};
    pages.insert(QStringLiteral("Spotify account"),
                 QVariant::fromValue<QObject*>(new SpotifyAccountPane(std::move(spotify), &view)));
    // None when the environment brings its own Subsonic player.
    if (SubsonicStore* subsonic = subsonicStore()) {
        ServerPage::Services server{*settingsStore_, *subsonic, *subsonicTrust_,
                                    [credentials = subsonicCredentials_.get()] { return credentials->isConfigured(); }};
        pages.insert(QStringLiteral("Server"), QVariant::fromValue<QObject*>(new ServerPage(server, &view)));
    }
    pages.insert(QStringLiteral("Spotify"),
                 QVariant::fromValue<QObject*>(new SpotifySettingsPage(*settingsStore_, spotifyApp_, &view)));
    // The scrobbling services come with the play log, which nowPlaying() made.
    auto* scrobbling = new ScrobblingPages(
        ScrobblingPages::Services{*lastfm_, *listenbrainz_, *scrobblePreferences_, *opener_,
                                  MediaRemoteFallback::isAvailable()},
        &view);
    pages.insert(QStringLiteral("Last.fm"), QVariant::fromValue<QObject*>(scrobbling));
    pages.insert(QStringLiteral("ListenBrainz"), QVariant::fromValue<QObject*>(scrobbling));
    return pages;
}

OnboardingPlayback& AppDelegate::onboardingPlayback()
{
    if (onboardingPlayback_) {
        return *onboardingPlayback_;
    }
    if (!userDefaults_) {
        userDefaults_ = std::make_unique<UserDefaults>();
    }
    const QPointer<AppDelegate> self(this);
    onboardingPlayback_ = std::make_unique<OnboardingPlayback>(OnboardingPlayback::Services{
        .settings = *settingsStore_,
        .defaults = *userDefaults_,
        .clock = *clock_,
        .nowPlaying = nowPlaying(),
        .loadImage = ArtworkAdapters::imageLoader(*artwork_),
        // The Music app's permission has no reading on this desktop.
        .refreshMusicAutomation = {},
        .log =
            [self](const QString& message, const QString& category) {
                if (self) {
                    self->log(message, category);
                }
            },
    });
    onboardingPlayback_->playerShowing = [self] {
        return self && self->panel_->isPanelShowing();
    };
    onboardingPlayback_->bringCard = [self] {
        if (!self || !self->setupCoordinator_) {
            return;
        }
        SetupWindowCoordinator& windows = *self->setupCoordinator_;
        QQuickWindow* card = windows.replayWindow();
        if (!card && windows.windowIsGuidedFlow()) {
            card = windows.window();
        }
        if (card && card->isVisible()) {
            card->raise();
            card->requestActivate();
        }
    };
    return *onboardingPlayback_;
}

QObject* AppDelegate::makeOnboardingFlow(SetupView& view)
{
    nowPlaying(); // the coordinator and the Spotify app controller
    SpotifyAppControl* spotify = spotifyApp_;
    const QPointer<AppDelegate> self(this);
    const QPointer<SetupView> owner(&view);
    OnboardingFlow::Host host;
    host.picks = [owner] { return owner ? owner->onboardingSourcePicks() : QList<PlaybackSource>{}; };
    host.setPicks = [owner](QList<PlaybackSource> picks) {
        if (owner) {
            owner->setOnboardingSourcePicks(std::move(picks));
        }
    };
    const QList<PlaybackSource> picks = view.onboardingSourcePicks();
    host.startingSource = settingsStore_->setupCompleted() || picks.isEmpty() ? settingsStore_->playbackSource()
                                                                              : picks.first();
    host.spotifyStatusLine = OnboardingSetupPolicy::spotifyCaption(spotify && spotify->isRunning(), spotify && spotify->isInstalled());
    host.onFinish = [owner](OnboardingReadyAction action) {
        if (owner) {
            owner->finishGuidedFlow(action);
        }
    };
    auto log = [self](const QString& message, const QString& category) {
        if (self) {
            self->log(message, category);
        }
    };
    OnboardingFlow::Services services{
        .settings = *settingsStore_,
        .model = *setupModel_,
        .hotKeys = *hotKeys_,
        .playback = onboardingPlayback(),
        .spotifyApp = *spotify,
        .notifications = *notifications_,
        .defaults = *userDefaults_,
        .clock = *clock_,
        .announcer = announcer_.get(),
        .haptics = haptics_.get(),
        .openAddress =
            [self](const QUrl& url) {
                if (self && self->opener_) {
                    self->opener_->open(url);
                }
            },
        // The settings pages' roads: the card and the YouTube page agree on Safari.
        .safari = pageServices_ ? pageServices_->safari : SafariRoads{},
        .youtubeHome = ProductAddresses::youtubeHome(),
        .spotifyDownload = ProductAddresses::spotifyDownload(),
        .log = log,
    };
    return new OnboardingFlow(std::move(services), std::move(host), &view);
}

} // namespace larkspin
