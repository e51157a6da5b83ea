#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace larkspin {

class AppNotifications;
class ArtworkService;
class Clock;
class CoordinatorWiring;
class FavoritesStore;
class LibraryPageModel;
class LocalFilesStore;
class LyricsEngine;
class MiniPlayerModel;
class MusicDriver;
class MusicLibraryAccess;
class NowPlayingService;
class PanelState;
class PlaylistStore;
class QueueStore;
class RecentHistoryStore;
class RowArtworkLookup;
class SettingsStore;
class SpotifyAppControl;
class SpotifyLibraryAccess;
class SpotifyLibraryStore;
class SpotifyQueueStore;
class SpotifyWiring;
class SubsonicStore;
class UpdaterController;
class UpNextAccess;
class UserDefaults;
class YouTubeAPIService;
class YouTubeDriver;
class YouTubeLibraryAccess;

// The player panel's content: the player view's model with its sources'
// seams, and the library page with what it reaches of the sources, built the
// first time the panel opens. Main thread.
class PanelWiring {
public:
    // What the player view reads; the coordinator exists before it.
    struct PlayerServices {
        NowPlayingService& nowPlaying;
        SettingsStore& settings;
        PanelState& panelState;
        LyricsEngine& lyrics;
        SpotifyAppControl& spotifyApp;
        Clock& clock;
        UserDefaults& userDefaults;
        AppNotifications& notifications;
        // What the YouTube and Music drivers know beyond the display state;
        // none without the driver.
        const YouTubeDriver* youtube = nullptr;
        const MusicDriver* music = nullptr;
        // Up Next, made on first use.
        std::function<QueueStore&()> queue;
        LocalFilesStore& localFiles;
        SubsonicStore* subsonic = nullptr; // none when the environment brings its own player
        bool reduceMotion = false;
    };

    // What the library page reads, in the order the page's build asks for it.
    struct LibraryServices {
        ArtworkService& artwork;
        Clock& clock;
        SettingsStore& settings;
        PanelState& panelState;
        SpotifyLibraryStore& spotifyLibrary;
        SpotifyQueueStore& spotifyQueue;
        // The Spotify app and the coordinator's Spotify driver.
        SpotifyWiring& spotify;
        CoordinatorWiring& coordinator;
        PlaylistStore& playlists;
        std::function<YouTubeAPIService&()> catalogue;
        QueueStore& queue;
        NowPlayingService& nowPlaying;
        FavoritesStore& favorites;
        RecentHistoryStore& recents;
        LocalFilesStore& localFiles;
        SubsonicStore* subsonic = nullptr;
        UpdaterController* updater = nullptr; // none before the settings window
        std::function<void()> openSettings;
    };

    PanelWiring();
    ~PanelWiring();

    void buildPlayer(PlayerServices services);
    void buildLibraryPage(LibraryServices services);

    // The player view's model; none before the panel is built.
    MiniPlayerModel* playerModel() const { return playerModel_.get(); }
    // The library page's model; none before the panel is built.
    LibraryPageModel* libraryPage() const { return libraryPage_.get(); }
    // The Music app and Apple Music as the library page and quick search
    // both reach them; made by whichever asks first.
    MusicLibraryAccess& musicLibraryAccess();

private:
    std::unique_ptr<MiniPlayerModel> playerModel_;
    // The library page and what it reaches of the sources this build has no
    // store for yet.
    std::unique_ptr<RowArtworkLookup> libraryArtwork_;
    std::unique_ptr<MusicLibraryAccess> libraryMusic_;
    std::unique_ptr<SpotifyLibraryAccess> librarySpotify_;
    std::unique_ptr<YouTubeLibraryAccess> libraryYouTube_;
    std::unique_ptr<UpNextAccess> libraryQueue_;
    std::unique_ptr<LibraryPageModel> libraryPage_;
};

} // namespace larkspin
