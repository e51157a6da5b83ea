#pragma once

#include "shortcuts/HotKeyChord.h"

#include <QString>

#include <functional>
#include <memory>

namespace larkspin {

class AppNotifications;
class AppleScriptRunner;
class DistributedNotificationCenter;
class ArtworkService;
class Clock;
class InAppPlayback;
class LocalFilesStore;
class MusicController;
class MusicDriver;
class MusicPermissions;
class NowPlayingService;
class PowerStatus;
class ScrobbleWiring;
class SettingsStore;
class SpotifyDriver;
class SpotifyWiring;
class SystemNowPlaying;
class SystemNowPlayingScrobbler;
class Workspace;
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
        // Every AppleScript text of the Music app's controller runs through it.
        AppleScriptRunner& appleScriptRunner;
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

    // Spotify's player and the Music app's controller are made first, then
    // the drivers, the play log, the
    // desktop's player, the coordinator and the scrobbler, which starts.
    explicit CoordinatorWiring(Services services);
    ~CoordinatorWiring();

    NowPlayingService& nowPlaying() const { return *nowPlaying_; }
    // The drivers the coordinator owns that the panel and the lyrics read.
    YouTubeDriver* youtubeDriver() const { return youtubeDriver_; }
    MusicDriver* musicDriver() const { return musicDriver_; }
    SpotifyDriver* spotifyDriver() const { return spotifyDriver_; }

private:
    std::unique_ptr<PowerStatus> powerStatus_;
    // The Music app and what it stands on: the workspace, the consent to
    // control it and its player broadcasts (stand-ins on this system). They
    // outlive the coordinator, whose Music and YouTube drivers use them.
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<MusicController> musicController_;
    std::unique_ptr<MusicPermissions> musicPermissions_;
    std::unique_ptr<DistributedNotificationCenter> musicBroadcasts_;
    YouTubeDriver* youtubeDriver_ = nullptr;
    MusicDriver* musicDriver_ = nullptr;
    SpotifyDriver* spotifyDriver_ = nullptr;
    // The coordinator publishes to it until its own end.
    std::unique_ptr<SystemNowPlaying> ownedSystemNowPlaying_;
    std::unique_ptr<NowPlayingService> nowPlaying_;
    // Other players' plays, while the coordinator has none of its own.
    std::unique_ptr<SystemNowPlayingScrobbler> systemScrobbler_;
};

} // namespace larkspin
