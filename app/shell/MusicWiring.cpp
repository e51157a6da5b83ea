/*
 * Builds the music objects in dependency order in the constructor and keeps them for as long as
 * the wiring lives. Each later piece takes references to earlier ones: the engine sits on the
 * player and the app controller, the Apple Music controller on permissions, catalogue and engine.
 * The app's library, the library access and the catalogue playback are made on first request
 * instead, and the access uses the app's library where there is one. They are held here too, so
 * callers get plain pointers or references.
 */
#include "app/shell/MusicWiring.h"

#include "app/shell/MusicKitAdapters.h"
#include "platform/standin/StandinDistributedNotificationCenter.h"
#include "platform/standin/StandinMusicCatalog.h"
#include "platform/standin/StandinMusicPermissions.h"
#include "platform/standin/StandinWorkspace.h"
#include "sources/music/MusicController.h"
#include "sources/music/MusicKitController.h"
#include "sources/music/MusicKitMotionCatalogue.h"
#include "sources/music/AppleMusicStorefront.h"
#include "sources/music/MusicKitPlaybackEngine.h"
#include "sources/music/MusicLibraryService.h"
#include "ui/librarypage/StandInSources.h"

#include <QLocale>

namespace larkspin {

namespace {

// The parameters are pointers and a log taken by value, so the coroutine frame keeps its own
// copies while it is suspended; the objects pointed to must outlive the task.
QCoro::Task<QString> storefrontOf(MusicCatalog* catalog, UserDefaults* defaults, Clock* clock,
                                  std::function<void(const QString&)> log)
{
    const QString region = QLocale::territoryToCode(QLocale::system().territory());
    co_return co_await AppleMusicStorefront::current(*catalog, *defaults, *clock, region, std::move(log));
}

} // namespace

MusicWiring::MusicWiring(Services services) : s_(std::move(services))
{
    workspace_ = std::make_unique<StandinWorkspace>();
    MusicController::Log musicLog;
    MusicKitPlaybackEngine::Log engineLog;
    // Without a log function both loggers stay empty. A lambda around an empty function would look
    // callable and throw when called.
    if (s_.log) {
        musicLog = [log = s_.log](const QString& message) { log(message, QStringLiteral("music")); };
        engineLog = musicLog;
    }
    musicApp_ = std::make_unique<MusicController>(s_.appleScriptRunner, *workspace_, s_.clock, musicLog, s_.userDefaults);
    permissions_ = std::make_unique<StandinMusicPermissions>();
    broadcasts_ = std::make_unique<StandinDistributedNotificationCenter>();
    catalog_ = std::make_unique<StandinMusicCatalog>();
    player_ = std::make_unique<StandinApplicationMusicPlayer>();
    engine_ = std::make_unique<MusicKitPlaybackEngine>(*player_, *musicApp_, s_.clock, engineLog);
    musicKit_ = std::make_unique<MusicKitController>(MusicKitController::Services{
        .permissions = *permissions_,
        .catalog = *catalog_,
        .engine = *engine_,
        .clock = s_.clock,
        .supportFolder = s_.supportFolder,
        .log = s_.log,
    });
    motionCatalogue_ = std::make_unique<MusicKitMotionCatalogue>(*musicKit_);
    MusicLibraryService::Catalogue catalogue{.network = s_.network, .itunesSearch = s_.itunesSearch};
    if (s_.userDefaults) {
        // Captures the catalogue as a raw pointer, which holds because library_ is declared after
        // catalog_ and so is destroyed before it.
        catalogue.storefront = [catalog = catalog_.get(), defaults = s_.userDefaults, clock = &s_.clock,
                                log = musicLog] { return storefrontOf(catalog, defaults, clock, log); };
    }
    MusicLibraryService::Logs libraryLogs;
    libraryLogs.app = musicLog;
    library_ = std::make_unique<MusicLibraryService>(s_.appleScriptRunner, s_.clock, std::move(catalogue), QString(),
                                                     std::move(libraryLogs));
}

// Defined here because the header only forward declares most of the owned types, and deleting them
// needs their full definitions.
MusicWiring::~MusicWiring() = default;

bool MusicWiring::frameworkAvailable() const
{
    return permissions_->musicAccessStatus() != MusicAccessStatus::unavailable;
}

MusicAppLibrary* MusicWiring::musicAppLibrary()
{
    // playlistOrders is called unchecked below, so it must be set whenever musicAppInstalled is
    // true.
    if (!musicAppLibrary_ && s_.musicAppInstalled) {
        MusicAppLibrary::Services services{
            .musicApp = *musicApp_,
            .reader = *library_,
            .appleMusic = *musicKit_,
            .workspace = *workspace_,
            .orders = s_.playlistOrders(),
            .clock = s_.clock,
            .resolveArtwork = s_.resolveArtwork,
            .registerExpected = s_.registerExpected,
        };
        if (s_.log) {
            services.log = s_.log;
        }
        musicAppLibrary_ = std::make_unique<MusicAppLibrary>(std::move(services));
    }
    return musicAppLibrary_.get();
}

MusicLibraryAccess& MusicWiring::libraryAccess()
{
    if (!libraryAccess_) {
        // The choice is made once and kept. With the framework but no installed app, musicApp is
        // null and the controller is still used.
        if (MusicAppLibrary* musicApp = musicAppLibrary(); musicApp || frameworkAvailable()) {
            libraryAccess_ = std::make_unique<MusicKitLibraryAccess>(*musicKit_, musicApp);
        } else {
            libraryAccess_ = std::make_unique<UnavailableMusicLibrary>();
        }
    }
    return *libraryAccess_;
}

MusicCatalogPlayback* MusicWiring::catalogPlayback()
{
    // A missing framework is not remembered: the permissions are asked again on the next call.
    if (!catalogPlayback_ && frameworkAvailable()) {
        catalogPlayback_ = std::make_unique<MusicKitCatalogPlayback>(*musicKit_);
    }
    return catalogPlayback_.get();
}

} // namespace larkspin
