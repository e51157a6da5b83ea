// The player panel's content: its models, the library page and the view,
// built the first time the panel opens.
#include "app/shell/AppDelegate.h"

#include "app/shell/CoordinatorWiring.h"
#include "app/shell/SpotifyWiring.h"
#include "app/shell/YouTubeAccountWiring.h"
#include "library/QueueStore.h"
#include "settings/SettingsStore.h"
#include "ui/chrome/FloatingPanel.h"
#include "core/UserDefaults.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "app/shell/SettingsWindowWiring.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/panel/FavoriteHeart.h"
#include "ui/librarypage/LibraryPageTypes.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelTypes.h"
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

    panelContent_.buildPlayer(PanelWiring::PlayerServices{
        .nowPlaying = *nowPlaying(),
        .settings = *settingsStore_,
        .panelState = *panelState_,
        .lyrics = lyricsEngine(),
        .spotifyApp = *spotify_->app(),
        .clock = *clock_,
        .userDefaults = userDefaults(),
        .notifications = *notifications_,
        .youtube = youtubeDriver(),
        .music = coordinator_->musicDriver(),
        .queue = [this]() -> QueueStore& { return queueStore(); },
        .localFiles = localFilesStore(),
        .subsonic = subsonicStore(),
        .reduceMotion = reduceMotion(),
    });
    hearts_.build(FavoriteHeartWiring::Services{
        .nowPlaying = *nowPlaying(),
        .settings = *settingsStore_,
        .favorites = favoritesStore(),
        .localFiles = localFilesStore(),
        .subsonic = subsonicStore(),
    });
    panelContent_.playerModel()->setHeart(hearts_.heart());
    panelContent_.buildLibraryPage(PanelWiring::LibraryServices{
        .artwork = *artwork_,
        .clock = *clock_,
        .settings = *settingsStore_,
        .panelState = *panelState_,
        .spotifyLibrary = spotifyLibrary(),
        .spotifyQueue = spotify_->queue(),
        .spotify = *spotify_,
        .coordinator = *coordinator_,
        .playlists = playlistStore(),
        .catalogue = [this]() -> YouTubeAPIService& { return youtube_->catalogue(); },
        .queue = queueStore(),
        .nowPlaying = *nowPlaying(),
        .favorites = favoritesStore(),
        .recents = recentHistory(),
        .localFiles = localFilesStore(),
        .subsonic = subsonicStore(),
        .updater = settingsWindows_ ? settingsWindows_->updater() : nullptr,
        .openSettings = [this] { openSettings(SetupStartSection::settings); },
    });

    qmlEngine_ = std::make_unique<QQmlEngine>();
    qmlEngine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    registerArtworkViewTypes(*artwork_, *clock_, *qmlEngine_);
    auto* panel = new FloatingPanel();

    QQmlComponent component(qmlEngine_.get(), panelFrameUrl);
    QObject* root = component.createWithInitialProperties(
        {{QStringLiteral("panelState"), QVariant::fromValue<QObject*>(panelState_.get())},
         {QStringLiteral("model"), QVariant::fromValue<QObject*>(panelContent_.playerModel())},
         {QStringLiteral("libraryPage"), QVariant::fromValue<QObject*>(panelContent_.libraryPage())},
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

} // namespace larkspin
