#pragma once

#include "app/shell/MusicAppLibrary.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace larkspin {

class AppleScriptRunner;
class MusicLibraryService;
class UserDefaults;
class ApplicationMusicPlayer;
class Clock;
class DistributedNotificationCenter;
class MotionArtworkCatalogue;
class MusicCatalog;
class MusicCatalogPlayback;
class MusicController;
class MusicKitController;
class MusicKitPlaybackEngine;
class MusicLibraryAccess;
class MusicPermissions;
class PlaylistOrderStore;
class Workspace;

// The Music app and Apple Music: the workspace the app runs in, its
// controller, the consent to drive it and its player broadcasts; the music
// framework's catalogue and in-app player, the in-app engine over them and
// the Apple Music controller. This system has neither the app nor the
// framework: every platform piece is a stand-in, access reads as
// restricted, and nothing prompts or asks the service. Made before the
// coordinator, whose Music and YouTube drivers use it; main thread.
class MusicWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        // Every AppleScript text of the Music app's controller runs through it.
        AppleScriptRunner& appleScriptRunner;
        Clock& clock;
        // Where the cache of resolved catalogue songs lives.
        QString supportFolder;
        // The catalogue song search of the Music library's reader, and the
        // user defaults its storefront is kept in; without a network it
        // finds nothing.
        QNetworkAccessManager* network = nullptr;
        QUrl itunesSearch;
        UserDefaults* userDefaults = nullptr;
        LogFunction log;
        // Where the Music app is installed, its library: the saved track
        // orders, the artwork service's resolve and the Music driver's
        // expected selection it uses, asked for when it is first made.
        bool musicAppInstalled = false;
        std::function<PlaylistOrderStore&()> playlistOrders;
        MusicPlaylistArtwork::ArtworkResolve resolveArtwork;
        MusicAppLibrary::RegisterExpected registerExpected;
    };

    explicit MusicWiring(Services services);
    ~MusicWiring();

    Workspace& workspace() const { return *workspace_; }
    MusicController& musicApp() const { return *musicApp_; }
    MusicPermissions& permissions() const { return *permissions_; }
    DistributedNotificationCenter& broadcasts() const { return *broadcasts_; }
    MusicKitPlaybackEngine& engine() const { return *engine_; }
    MusicKitController& musicKit() const { return *musicKit_; }
    // The Music app's library: playlists, tracks, search, artwork files.
    MusicLibraryService& library() const { return *library_; }
    // Album videos through the Apple Music controller.
    MotionArtworkCatalogue& motionCatalogue() const { return *motionCatalogue_; }

    // The Music app's playlists, their context, play and search; made on
    // first use, none where the Music app is not installed.
    MusicAppLibrary* musicAppLibrary();

    // Whether the system has the music framework at all (its permissions
    // answer something other than unavailable).
    bool frameworkAvailable() const;
    // The library page's and quick search's Apple Music and Music app: the
    // controller with the Music app's library where either exists, else the
    // page's unavailable stand-in.
    MusicLibraryAccess& libraryAccess();
    // Playing "amcat:" and "amlib:" rows in the app; none without the framework.
    MusicCatalogPlayback* catalogPlayback();

private:
    Services s_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<MusicController> musicApp_;
    std::unique_ptr<MusicPermissions> permissions_;
    std::unique_ptr<DistributedNotificationCenter> broadcasts_;
    std::unique_ptr<MusicCatalog> catalog_;
    std::unique_ptr<ApplicationMusicPlayer> player_;
    std::unique_ptr<MusicKitPlaybackEngine> engine_;
    std::unique_ptr<MusicKitController> musicKit_;
    std::unique_ptr<MotionArtworkCatalogue> motionCatalogue_;
    std::unique_ptr<MusicLibraryService> library_;
    std::unique_ptr<MusicAppLibrary> musicAppLibrary_;
    std::unique_ptr<MusicLibraryAccess> libraryAccess_;
    std::unique_ptr<MusicCatalogPlayback> catalogPlayback_;
};

} // namespace larkspin
