#pragma once

#include "shortcuts/HotKeyChord.h"

#include <QString>

#include <functional>
#include <memory>

namespace larkspin {

class AppNotifications;
class ArtworkService;
class Clock;
class InAppPlayback;
class LocalFilesStore;
class MusicDriver;
class MusicWiring;
class NowPlayingService;
class PowerStatus;
class ScrobbleWiring;
class SettingsStore;
class SpotifyDriver;
class SpotifyWiring;
class SystemNowPlaying;
class SystemNowPlayingScrobbler;
class YouTubeBridgeWiring;
class YouTubeDriver;

// The coordinator with its five drivers, the desktop's now-playing player it
// publishes to and the scrobbler of other players' plays. Main thread.
class CoordinatorWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        SettingsStore& settings;
        Clock& clock;
        AppNotifications& notifications;
        ArtworkService& artwork;
        InAppPlayback& subsonic;
        LocalFilesStore& localFiles;
        SpotifyWiring& spotify;
        // The bridge starts after the coordinator: the YouTube driver asks
        // for it at each action.
        std::function<YouTubeBridgeWiring*()> youtubeBridge;
        // The Music app and Apple Music, which the Music and YouTube drivers use.
        MusicWiring& music;
        // Made when the coordinator asks for the play log.
        std::function<ScrobbleWiring&()> scrobbling;
        // The desktop's now-playing information; the session-bus player when
        // null and `startServices`, else none.
        SystemNowPlaying* systemNowPlaying = nullptr;
        bool startServices = true;
        LogFunction log;
        // Names the keys of the layout in force where a status line names a shortcut.
        KeyLabelTranslator keyLabels;
    };

    // Spotify's player is made first, then
    // the drivers, the play log, the
    // desktop's player, the coordinator and the scrobbler, which starts.
    explicit CoordinatorWiring(Services services);
    ~CoordinatorWiring();

    NowPlayingService& nowPlaying() const { return *nowPlaying_; }
    // The drivers the coordinator owns that the panel and the lyrics read.
    YouTubeDriver* youtubeDriver() const { return youtubeDriver_; }
    MusicDriver* musicDriver() const { return musicDriver_; }
    SpotifyDriver* spotifyDriver() const { return spotifyDriver_; }
    MusicWiring& music() const { return music_; }
    // The desktop's now-playing player the coordinator publishes to; none without one.
    SystemNowPlaying* systemNowPlaying() const { return systemNowPlaying_; }

private:
    std::unique_ptr<PowerStatus> powerStatus_;
    MusicWiring& music_;
    YouTubeDriver* youtubeDriver_ = nullptr;
    MusicDriver* musicDriver_ = nullptr;
    SpotifyDriver* spotifyDriver_ = nullptr;
    // The coordinator publishes to it until its own end.
    std::unique_ptr<SystemNowPlaying> ownedSystemNowPlaying_;
    SystemNowPlaying* systemNowPlaying_ = nullptr;
    std::unique_ptr<NowPlayingService> nowPlaying_;
    // Other players' plays, while the coordinator has none of its own.
    std::unique_ptr<SystemNowPlayingScrobbler> systemScrobbler_;
};

} // namespace larkspin
