#pragma once

#include "app/shell/SourceModule.h"
#include "shortcuts/HotKeyChord.h"

#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QObject;

namespace larkspin {

class AppNotifications;
class AppleScriptRunner;
class ArtworkService;
class Clock;
class CoordinatorWiring;
class LocalFilesStore;
class MusicWiring;
class NowPlayingService;
class PlaylistOrderStore;
class ScrobbleWiring;
class SettingsStore;
class SystemNowPlaying;
class UserDefaults;

// What plays: the local files' store, the coordinator with the sources'
// drivers and the desktop's now-playing player, and the play log the
// coordinator feeds with its hand-over to the scrobbling services; each made
// on first use.
// Main thread.
class PlaybackWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        QNetworkAccessManager& network;
        SettingsStore& settings;
        Clock& clock;
        AppNotifications& notifications;
        ArtworkService& artwork;
        // Every source, which makes its driver with the coordinator; asked
        // then, and only then.
        std::function<const SourceModules&()> sources;
        // Every AppleScript text of the Music app's controller runs through it.
        AppleScriptRunner& appleScriptRunner;
        // Where the Apple Music storefront is kept.
        UserDefaults* userDefaults = nullptr;
        // The Music app is on this system; its library's playlists keep
        // their saved track orders in the shared order store.
        bool musicAppInstalled = false;
        std::function<PlaylistOrderStore&()> playlistOrders;
        // The desktop's now-playing information; the session-bus player when
        // null and `startServices`, else none.
        SystemNowPlaying* systemNowPlaying = nullptr;
        bool startServices = true;
        // The play log logs from its own thread; its lines hop to this
        // object's thread first.
        QObject& logContext;
        LogFunction log;
        KeyLabelTranslator keyLabels;
        // The playback extras: told of every item the local files' player
        // opens or finishes.
        std::function<void()> localTrackChanged;
    };

    explicit PlaybackWiring(Services services);
    ~PlaybackWiring();

    LocalFilesStore& localFiles();
    // None before the store is made.
    LocalFilesStore* builtLocalFiles() const { return localFiles_.get(); }
    // The coordinator, made with the stores before it on first use.
    CoordinatorWiring& coordinator();
    // None before the coordinator is made.
    CoordinatorWiring* builtCoordinator() const { return coordinator_.get(); }
    // The Music app and Apple Music, made on first use (before the coordinator).
    MusicWiring& music();
    NowPlayingService& nowPlaying();
    // None before the coordinator is made.
    NowPlayingService* builtNowPlaying() const;
    // The play log and the scrobbling services; the coordinator asks for them.
    ScrobbleWiring& scrobbling();
    // Before the process ends: the coordinator's state, then the last play
    // the play log closed to the services' queues and their files (waiting
    // up to `scrobbleWriteTimeoutMs` for each).
    void prepareForTermination(int scrobbleWriteTimeoutMs);

private:
    Services s_;
    std::unique_ptr<LocalFilesStore> localFiles_;
    // The coordinator feeds the play log until its own end.
    std::unique_ptr<ScrobbleWiring> scrobbling_;
    // The coordinator's Music and YouTube drivers use it until their end.
    std::unique_ptr<MusicWiring> music_;
    std::unique_ptr<CoordinatorWiring> coordinator_;
};

} // namespace larkspin
