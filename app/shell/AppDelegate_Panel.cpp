// The player panel's content: its models, the library page and the view,
// built the first time the panel opens.
#include "app/shell/AppDelegate.h"

#include "app/shell/CoordinatorWiring.h"
#include "app/shell/SpotifyWiring.h"
#include "app/shell/YouTubeAccountWiring.h"
#include "core/AppNotifications.h"
#include "library/QueueStore.h"
#include "settings/SettingsStore.h"
#include "ui/chrome/FloatingPanel.h"
#include "core/UserDefaults.h"
#include "library/HeartBridge.h"
#include "app/shell/LibraryPageAdapters.h"
#include "app/shell/SettingsWindowWiring.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/LibraryPageTypes.h"
#include "ui/librarypage/RowArtworkLookup.h"
#include "ui/librarypage/StandInSources.h"
#include "ui/panel/FavoriteHeart.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "nowplaying/drivers/SpotifyDriver.h"
#include "sources/spotify/SpotifyAppController.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelHotKeys.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/PanelTypes.h"
#include "ui/panel/SourceHearts.h"
#include "ui/search/PopoverSearchPaneController.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {

namespace {

const QUrl panelFrameUrl(QStringLiteral("qrc:/qt/qml/Larkspin/PanelFrame.qml"));

} // namespace

bool AppDelegate::ensurePanel()
{
    if (!panel_->window()) {
        buildPanel();
    }
    return panel_->window() != nullptr;
}

void AppDelegate::registerViewTypes()
{
    // The module takes no registrations once any engine has imported it, and
    // the panel or the settings window may be the first to import it.
    registerChromeTypes();
    registerMarqueeTypes();
    registerPanelTypes();
    registerLibraryPageTypes();
    registerArtworkViewModelType();
}

void AppDelegate::buildPanel()
{
    registerViewTypes();
    Motion::shared().setReduceMotion(reduceMotion());

    // The settings window may have made them first and still holds them.
    if (!userDefaults_) {
        userDefaults_ = std::make_unique<UserDefaults>();
    }
    playerModel_ = std::make_unique<MiniPlayerModel>(*nowPlaying(), *settingsStore_, *panelState_, lyricsEngine(),
                                                     *spotify_->app(), *clock_, *userDefaults_);
    playerModel_->setReduceMotion(reduceMotion());
    // The transport shortcuts are the player view's.
    connections_.push_back(connect(notifications_.get(), &AppNotifications::hotKeyPressed, playerModel_.get(),
                                   [this](const QString& action) {
                                       PanelHotKeys::handle(action, *playerModel_, *nowPlaying());
                                   }));
    {
        // What the YouTube and Music drivers know beyond the display state.
        MiniPlayerModel::Seams seams;
        const YouTubeDriver* youtube = youtubeDriver();
        const MusicDriver* music = coordinator_->musicDriver();
        seams.storeInputs = [youtube, music](PanelInputs& in) {
            in.hasSearchModel = true;
            if (youtube) {
                in.youtubeStatus = youtube->status();
                in.youtubeTrackTransitionLoading = youtube->isTrackTransitionLoading();
                in.youtubeTrackTransitionSoftTimedOut = youtube->trackTransitionSoftTimedOut();
                in.youtubeAdPlaying = youtube->isAdPlaying();
            }
            if (music) {
                in.musicSyncingAction = music->isSyncingAction();
                in.musicStatusMessage = music->statusMessage();
            }
        };
        seams.queueTransport = [this](PlayerAction action) { return queueStore().handleTransport(action); };
        seams.sources[PlaybackSource::localFiles] = PanelStoreSeams::localFiles(localFilesStore());
        if (SubsonicStore* subsonic = subsonicStore()) {
            seams.sources[PlaybackSource::subsonic] = PanelStoreSeams::subsonic(*subsonic);
        }
        playerModel_->setSeams(std::move(seams));
    }
    heartBridge_ = std::make_unique<HeartBridge>();
    {
        FavoriteHeart::Services services{*nowPlaying(), *settingsStore_, favoritesStore(), *heartBridge_, {}};
        services.sources[PlaybackSource::youtube] = SourceHearts::youtube(favoritesStore());
        services.sources[PlaybackSource::music] = SourceHearts::music(favoritesStore());
        services.sources[PlaybackSource::spotify] = SourceHearts::spotify(favoritesStore());
        services.sources[PlaybackSource::localFiles] = SourceHearts::localFiles(favoritesStore(), localFilesStore());
        if (SubsonicStore* subsonic = subsonicStore()) {
            services.sources[PlaybackSource::subsonic] = SourceHearts::subsonic(*subsonic);
        }
        favoriteHeart_ = std::make_unique<FavoriteHeart>(std::move(services));
    }
    playerModel_->setHeart(favoriteHeart_.get());
    buildLibraryPage();

    qmlEngine_ = std::make_unique<QQmlEngine>();
    qmlEngine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    registerArtworkViewTypes(*artwork_, *clock_, *qmlEngine_);
    auto* panel = new FloatingPanel();

    QQmlComponent component(qmlEngine_.get(), panelFrameUrl);
    QObject* root = component.createWithInitialProperties(
        {{QStringLiteral("panelState"), QVariant::fromValue<QObject*>(panelState_.get())},
         {QStringLiteral("model"), QVariant::fromValue<QObject*>(playerModel_.get())},
         {QStringLiteral("libraryPage"), QVariant::fromValue<QObject*>(libraryPage_.get())},
         {QStringLiteral("searchPane"), QVariant::fromValue<QObject*>(&searchPane())},
         {QStringLiteral("confirmer"), QVariant::fromValue<QObject*>(&panelConfirmer_)}});
    QQuickItem* content = qobject_cast<QQuickItem*>(root);
    if (content) {
        content->setParentItem(panel->contentItem());
        content->setParent(panel->contentItem());
    } else {
        log(QStringLiteral("panel content failed: ") + component.errorString(), QStringLiteral("player"));
        delete root;
    }
    panel_->attach(panel, content);
}

MusicLibraryAccess& AppDelegate::musicLibraryAccess()
{
    if (!libraryMusic_)
        libraryMusic_ = std::make_unique<UnavailableMusicLibrary>();
    return *libraryMusic_;
}

void AppDelegate::buildLibraryPage()
{
    libraryArtwork_ = std::make_unique<ArtworkServiceRowLookup>(*artwork_);
    const QPointer<AppDelegate> self(this);
    librarySpotify_ = std::make_unique<SpotifyWebLibrary>(SpotifyWebLibrary::Services{
        .library = spotifyLibrary(),
        .queue = spotify_->queue(),
        .clock = *clock_,
        .transportUnavailable =
            [self] {
                return self && self->settingsStore_->playbackSource() == PlaybackSource::spotify &&
                       SpotifyDriver::isTransportUnavailable(*self->spotify_->app(),
                                                             self->settingsStore_->spotifyBackgroundLaunchEnabled());
            },
        .playTrack =
            [self](const Track& track) {
                if (SpotifyDriver* driver = self && self->coordinator_ ? self->coordinator_->spotifyDriver() : nullptr) {
                    driver->playTrack(track);
                }
            },
        .openPlaylist =
            [self](const QString& uri) {
                // The app's own controller opens lists; a stand-in given to the delegate has none.
                if (auto* controller = self ? dynamic_cast<SpotifyAppController*>(self->spotify_->app()) : nullptr) {
                    controller->openPlaylist(uri);
                }
            },
    });
    libraryYouTube_ = std::make_unique<PlaylistStoreLists>(playlistStore(), [this]() -> YouTubeAPIService& {
        return youtube_->catalogue();
    });
    libraryQueue_ = std::make_unique<QueueStoreUpNext>(queueStore());
    libraryPage_ = std::make_unique<LibraryPageModel>(LibraryPageServices{
        .settings = *settingsStore_,
        .panelState = *panelState_,
        .nowPlaying = *nowPlaying(),
        .favorites = favoritesStore(),
        .recents = recentHistory(),
        .localFiles = localFilesStore(),
        .subsonic = subsonicStore(),
        .youtube = *libraryYouTube_,
        .music = musicLibraryAccess(),
        .spotify = *librarySpotify_,
        .queue = *libraryQueue_,
        .updater = settingsWindows_ ? settingsWindows_->updater() : nullptr,
        .clock = *clock_,
        .artworkLookup = libraryArtwork_.get(),
        .openSettings = [this] { openSettings(SetupStartSection::settings); },
        .log = {},
    });
}

} // namespace larkspin
