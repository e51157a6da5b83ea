#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerAction.h"
#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "core/async/SerialQueue.h"
#include "core/async/TaskSlot.h"
#include "lyrics/LyricsTrackContext.h"
#include "bridge/YouTubeBrowser.h"
#include "nowplaying/MusicCache.h"
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/StatusDisplay.h"
#include "nowplaying/YouTubeModeStatus.h"
#include "platform/SystemNowPlaying.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace larkspin {

class AppNotifications;
class LocalFilesPlayback;
class PowerStatus;
class ScrobbleSessions;
class SettingsStore;
class SpotifyAppControl;
class SpotifyFlagStore;
class SubsonicPlayback;

// The now-playing coordinator: routes every transport command to the selected
// source, polls that source at a state-dependent interval, coalesces the
// readings into the one published display state, keeps the shown position
// moving, and switches sources with each source's last state restored.
// Lives on the main thread for the life of the process.
class NowPlayingService : public QObject {
    Q_OBJECT
public:
    // Loads an image for the system now-playing information from a local
    // path or a web address; `done` runs on the main thread, with none when
    // nothing could be loaded.
    using ArtworkImageLoader = std::function<void(const QString& artPath, const QString& remoteURL,
                                                  std::function<void(std::optional<QImage>)> done)>;
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Collaborators {
        SettingsStore& settings;
        SubsonicPlayback& subsonic;
        LocalFilesPlayback& localFiles;
        SpotifyAppControl& spotify;
        Clock& clock;
        AppNotifications& notifications;
        SpotifyFlagStore& flags;
        // The folder of the state files.
        QString supportDir;
        // The play log's sessions; none until the play log exists.
        ScrobbleSessions* scrobbleSessions = nullptr;
        SystemNowPlaying* systemNowPlaying = nullptr;
        // Empty: local image files only.
        ArtworkImageLoader imageLoader;
        // Empty: LogService::shared().
        LogFunction log;
        // The machine's power sources, for the battery wording of the
        // YouTube lines; none reads as mains power.
        PowerStatus* powerStatus = nullptr;
        // How the status buttons reach a browser. Empty members use the
        // YouTube browser routing over the application's defaults.
        std::function<YouTubeBrowser()> currentYouTubeBrowser;
        std::function<void(const QString& url, YouTubeBrowser browser)> openInBrowser;
    };

    static constexpr char artworkClearMarker[] = "__LARKSPIN_CLEAR_ART__";
    static constexpr char youtubeCacheFileName[] = "state.json";
    static constexpr char subsonicCacheFileName[] = "navidrome_cache.json";
    static constexpr char localFilesCacheFileName[] = "localfiles_cache.json";
    // How long termination waits for the play log to close the open session.
    static constexpr int terminationSessionTimeoutMs = 1500;
    // How long a transient status stays up after its latest assignment.
    static constexpr int transientStatusMs = 6000;
    // The Spotify poll that replaces a shown seek position with the app's own.
    static constexpr int spotifySeekPollDelayMs = 450;

    explicit NowPlayingService(Collaborators collaborators, QObject* parent = nullptr);
    ~NowPlayingService() override;

    // Published state.
    const PlayerState& displayState() const { return displayState_; }
    RepeatModeState repeatMode() const { return repeatMode_; }
    void setRepeatMode(RepeatModeState mode);
    const std::optional<StatusDisplay>& transientStatus() const { return transientStatus_; }
    const std::optional<QString>& spotifyHintMessage() const { return spotifyHintMessage_; }
    const std::optional<QString>& youtubeControlMessage() const { return youtubeControlMessage_; }
    bool isYouTubeAdPlaying() const { return isYouTubeAdPlaying_; }
    bool ownScrobbleSessionActive() const { return ownScrobbleSessionActive_; }
    YouTubeModeStatus youtubeStatus() const { return youtubeStatus_; }
    PlaybackSource playbackSource() const { return playbackSource_; }

    // Hooks the application delegate and the desktop-lyrics controller set.
    void setNotchLyricsActive(bool active) { notchLyricsActive_ = active; }
    void setDesktopLyricsActive(bool active) { desktopLyricsActive_ = active; }
    void setQueueTransportHandler(std::function<bool(PlayerAction)> handler)
    {
        queueTransportHandler_ = std::move(handler);
    }
    void setYouTubeQueueIsActive(std::function<bool()> hook) { youtubeQueueIsActive_ = std::move(hook); }
    using SpotifyPlaybackObserver
        = std::function<void(const QString& uri, double position, double duration, bool playing)>;
    void setSpotifyPlaybackObserver(SpotifyPlaybackObserver observer)
    {
        spotifyPlaybackObserver_ = std::move(observer);
    }

    // Commands.
    void send(PlayerAction action);
    void playSpotifyTrack(const QString& uri, const QString& title, const QString& artist, const QString& artworkURL);
    bool isSpotifyTransportUnavailable() const;
    struct StatusLines {
        QString primary;
        std::optional<QString> secondary;
        bool operator==(const StatusLines&) const = default;
    };
    std::optional<StatusLines> spotifyStatusLines() const;
    std::optional<QString> pendingYouTubeVideoID() const;

    // Moves the selected source to `seconds`, clamped to the track, and shows
    // the new position at once.
    void seek(double seconds);
    // The repeat button: steps the selected source's repeat mode.
    void toggleRepeatMode();
    // The repeat hot key: `toggling` is the mode the key stands for; pressing
    // it while that mode is on turns repeat off.
    void setRepeatModeToggling(RepeatModeState toggling);

    // The status lines the panel shows instead of a track; none when a track
    // (or nothing special) is to be shown.
    std::optional<StatusDisplay> statusDisplay() const;
    void performStatusAction(StatusDisplay::OpenAction action);
    std::optional<QString> musicStatusMessage() const;
    // Whether the menu-bar item must show the app's own title rather than the
    // track for `source`.
    bool shouldForceLarkspinStatusTitle(PlaybackSource source) const;
    bool isYouTubeTrackTransitionLoading() const { return isYouTubeTrackTransitionLoading_; }
    bool youtubeTrackTransitionSoftTimedOut() const { return youtubeTrackTransitionSoftTimedOut_; }
    bool isMusicSyncingAction() const { return isMusicSyncingAction_; }
    bool hasPromptedForMusicAutomationThisSession() const { return hasPromptedForMusicAutomationThisSession_; }

    // Which song the lyrics engine should follow; none without a title.
    std::optional<LyricsTrackContext> currentLyricsTrackContext() const;

    // The transport action a command of the desktop's media controls stands
    // for, given what is shown; none when it would change nothing.
    static std::optional<PlayerAction> actionForSystemCommand(SystemNowPlaying::Command command,
                                                              const PlayerState& display);

    // Application termination: stops the position ticker and closes the open
    // play session, waiting at most terminationSessionTimeoutMs.
    void prepareForTermination();

    // The poll interval table, in seconds.
    static double pollIntervalFor(PlaybackSource source, const PlayerState& state, bool lyricsActive,
                                  bool musicSyncing);

    // Blocks until every state-file read and write handed to the state queue
    // so far has finished (their results reach the coordinator through the
    // event loop).
    void waitForStateFiles();

signals:
    void displayStateChanged(const larkspin::PlayerState& state);
    void repeatModeChanged(larkspin::RepeatModeState mode);
    void transientStatusChanged();
    void spotifyHintMessageChanged();
    void youtubeControlMessageChanged();
    void ownScrobbleSessionActiveChanged(bool active);
    // Something statusDisplay() reads has changed; the panel reads it again.
    void statusInputsChanged();

private:
    // ---- frame (NowPlayingService.cpp) ----
    void setDisplayState(const PlayerState& state);
    void onDisplayStatePublished(const PlayerState& state);
    void log(const QString& message, const QString& category) const;
    double nowSeconds() const;
    qint64 nowMs() const;
    // A main-thread hop: runs fn after the work queued before it, unless the
    // coordinator is gone by then.
    void hop(std::function<void()> fn);
    void hopAfter(Clock::Duration delay, std::function<void()> fn);
    // A fire-and-forget coroutine, stopped only when the coordinator goes.
    void detach(std::function<QCoro::Task<void>(std::stop_token)> start);
    void installWiring();
    void loadStateCaches();
    void applyLoadedCaches(std::optional<MusicCache> music, std::optional<PlayerState> youtube,
                           std::optional<PlayerState> subsonic, std::map<QString, QByteArray> bytes);
    static std::optional<PlayerState> readStateFile(const QString& path, QByteArray* bytes);
    // Writes a state file on the state queue, only when its content differs
    // from what was last written there.
    void writeStateFile(const QString& fileName, const QByteArray& bytes);
    void saveYouTubeCache(const PlayerState& state);
    void saveSubsonicCache(const PlayerState& state);
    void saveLocalFilesCache(const PlayerState& state);
    void saveMusicCache(const QString& title, const QString& artist, const QString& album, const QString& artURL,
                        const std::optional<QString>& persistentID);
    void showTransientStatus(const StatusDisplay& status);
    QCoro::Task<void> clearTransientStatusAfterDelay(std::stop_token token);

    // ---- seek and repeat (NowPlayingService_Seek.cpp) ----
    void showSeekPosition(double target);
    QCoro::Task<void> pollSpotifyAfterSeek(std::stop_token token);
    bool hasNoRepeatMode() const;

    // ---- status lines (NowPlayingService_Status.cpp) ----
    void installStatusWiring();
    void setYouTubeStatus(YouTubeModeStatus status);
    bool isOnBattery() const;
    YouTubeBrowser currentYouTubeBrowser() const;
    void openInBrowser(const QString& url, YouTubeBrowser browser);
    std::optional<QString> openSettingsChordName() const;

    // ---- commands (NowPlayingService_Commands.cpp) ----
    void surfaceDeadButtonFeedbackIfNeeded(PlayerAction action);
    void handleSubsonicAction(PlayerAction action);
    void handleLocalFilesAction(PlayerAction action);
    void handleSpotifyAction(PlayerAction action);
    void handleMusicAction(PlayerAction action);
    void handleYouTubeAction(PlayerAction action);
    void applyOptimisticTransportState(PlayerAction action, bool remember);
    void showSpotifyFirstDetectionHintIfNeeded();
    std::optional<StatusDisplay> chromeYouTubeStatus(YouTubeModeStatus status) const;
    QCoro::Task<void> clearSpotifyHintAfterDelay(std::stop_token token);

    // ---- monitoring (NowPlayingService_Monitoring.cpp) ----
    void startMonitoring();
    QCoro::Task<void> monitoringLoop(std::stop_token token);
    QCoro::Task<void> pollSelectedSource();
    double pollInterval(const PlayerState& state) const;
    void scheduleDisplayUpdate(const PlayerState& state, bool useApplyState, std::optional<PlaybackSource> source);
    void publishPendingDisplayState();
    void logPoll(const QString& message);
    void applyState(const PlayerState& state);

    // ---- polls (NowPlayingService_Polls.cpp) ----
    QCoro::Task<void> pollSpotifyState();
    void pollSubsonicState();
    void pollLocalFilesState();
    void pollMusicState();
    void pollYouTubeState();
    PlayerState spotifyPlayerState() const;
    static QString spotifySignature(const PlayerState& state, bool running);
    static QString subsonicSignature(const PlayerState& state);
    static QString localFilesSignature(const PlayerState& state);
    void onSpotifyStateChanged();
    void onLocalFilesStateChanged(const QVariantMap& userInfo);
    void onSubsonicStateChanged(const QVariantMap& userInfo);
    void startSpotifyFollowUpPolls(Clock::Duration first, Clock::Duration second);
    void startStoreFollowUpPolls(PlaybackSource source);
    QCoro::Task<void> spotifyFollowUpPolls(std::stop_token token, Clock::Duration first, Clock::Duration second);
    QCoro::Task<void> storeFollowUpPolls(std::stop_token token, PlaybackSource source);
    QCoro::Task<void> spotifyRefreshThenPoll(std::stop_token token);
    // Awaits the Spotify controller's read: only when older than maxAgeMs, or
    // always when maxAgeMs is negative.
    QCoro::Task<void> refreshSpotify(int maxAgeMs);
    void pollSource(PlaybackSource source);

    // ---- publishing (NowPlayingService_Publishing.cpp) ----
    PlayerState withInstantArtworkClear(const PlayerState& state) const;
    PlayerState currentOrPendingMusicDisplayState(const QString& key) const;
    void handlePositionTicker(const PlayerState& state);
    void handleScrobblePipeline(const PlayerState& state);
    QCoro::Task<void> positionTicker(std::stop_token token);
    void advanceDisplayPositionFromTicker();
    void triggerRepeatLoopRecoveryRefresh();
    void updateNowPlayingInfo(const PlayerState& state);
    void loadArtworkForNowPlaying(const PlayerState& state, const QString& key);
    void stopPositionTicker();

    // ---- switching (NowPlayingService_Switching.cpp) ----
    void onPlaybackSourceDelivered(PlaybackSource source);
    void onArtworkSourceDelivered();
    void handleSourceSwitch(PlaybackSource from, PlaybackSource to);
    void leaveSource(PlaybackSource from, PlaybackSource to);
    void enterSource(PlaybackSource from, PlaybackSource to);
    void prepareForSubsonicMode();
    void prepareForLocalFilesMode();
    void prepareForMusicMode();
    void prepareForYouTubeMode();
    void pollOnceInTask();
    void endActiveScrobbleSession(const QString& reason, int timeoutMs);

    // ================= shared state =================
    // Collaborators (fixed).
    SettingsStore& settings_;
    SubsonicPlayback& subsonic_;
    LocalFilesPlayback& localFiles_;
    SpotifyAppControl& spotifyApp_;
    Clock& clock_;
    AppNotifications& notifications_;
    SpotifyFlagStore& flags_;
    QString supportDir_;
    ScrobbleSessions* scrobbleSessions_;
    QPointer<SystemNowPlaying> systemNowPlaying_;
    ArtworkImageLoader imageLoader_;
    LogFunction log_;
    PowerStatus* powerStatus_;
    std::function<YouTubeBrowser()> currentYouTubeBrowser_;
    std::function<void(const QString& url, YouTubeBrowser browser)> openInBrowser_;
    // Every state-file read and write, in order.
    std::unique_ptr<SerialQueue> ioQueue_;

    // Published.
    PlayerState displayState_;
    bool isYouTubeAdPlaying_ = false;
    bool notchLyricsActive_ = false;
    bool desktopLyricsActive_ = false;
    RepeatModeState repeatMode_ = RepeatModeState::off;
    std::optional<QString> youtubeControlMessage_;
    std::optional<StatusDisplay> transientStatus_;
    TaskSlot transientStatusTask_;
    std::optional<QString> spotifyHintMessage_;
    bool ownScrobbleSessionActive_ = false;

    // Source and monitoring.
    PlaybackSource playbackSource_ = PlaybackSource::youtube;
    TaskSlot pollTask_;
    std::optional<QString> lastSignature_;
    double lastPollLogTime_ = 0;

    // Display coalescing.
    std::optional<PlayerState> pendingDisplayState_;
    bool pendingUsesApplyState_ = false;
    bool updateScheduled_ = false;
    Clock::TimerHandle updateWorkItem_;

    // Position ticker and repeat-loop recovery.
    TaskSlot positionTickerTask_;
    double positionTickerLastSampleAt_ = 0;
    double lastRepeatLoopRecoveryAt_ = 0;

    // Play-log hand-off.
    std::optional<QString> activeScrobbleIdentity_;
    std::optional<PlaybackSource> activeScrobbleSource_;
    double lastScrobbleProgressPushAt_ = 0;
    QString lastScrobbleTransportState_ = QStringLiteral("idle");

    // Hooks.
    std::function<bool(PlayerAction)> queueTransportHandler_;
    std::function<bool()> youtubeQueueIsActive_;
    SpotifyPlaybackObserver spotifyPlaybackObserver_;

    // Subsonic and local files.
    std::optional<PlayerState> subsonicCache_;
    std::optional<PlayerState> localFilesCache_;
    bool localFilesCacheFileRead_ = false;

    // System now-playing information.
    std::optional<QImage> publishedArtwork_;
    std::optional<QString> publishedArtworkKey_;
    std::optional<QString> artworkLoadKey_;
    QString publishedArtworkReference_;

    // What was last written to each state file, by file name.
    std::map<QString, QByteArray> lastWrittenStateFiles_;

    // Pending hops and fire-and-forget tasks; pruned as they finish.
    std::vector<Clock::TimerHandle> hops_;
    std::list<std::unique_ptr<TaskSlot>> detached_;

    // Subscriptions.
    std::vector<QMetaObject::Connection> connections_;

    // ================= Music source =================
    // The Music controller, the in-application Apple Music engine, the
    // player-info observers and the Music sync are not here yet; these are the
    // fields the source switch and the poll interval already read.
    std::optional<MusicCache> musicCache_;
    bool isMusicSyncingAction_ = false;
    qint64 musicPollGeneration_ = 0;
    qint64 latestAppliedMusicPollGeneration_ = 0;
    double musicPersistentSwitchRefreshDeadline_ = 0;
    std::optional<QString> lastMusicPersistentID_;
    std::optional<QString> lastMusicTrackKey_;
    std::optional<QString> lastMusicArtworkKey_;
    std::optional<QString> lastMusicArtURL_;
    std::optional<QString> lastMusicArtworkAttemptKey_;
    double lastMusicArtworkAttemptAt_ = 0;
    std::optional<QString> expectedMusicSelectionKey_;
    double expectedMusicSelectionAt_ = 0;
    QString expectedMusicSelectionTitle_;
    QString expectedMusicSelectionArtist_;
    QString expectedMusicSelectionAlbum_;
    QString expectedMusicSelectionPersistentID_;
    TaskSlot musicNoArtworkTimeoutTask_;
    bool hasPromptedForMusicAutomationThisSession_ = false;

    // ================= YouTube source =================
    // The bridge, the YouTube controller, the tab-state stream, the heartbeat
    // and the command path are not here yet; these are the fields the frame,
    // the switch and the status lines already read.
    YouTubeModeStatus youtubeStatus_ = YouTubeModeStatus::notConnected;
    RepeatModeState lastYouTubeRepeatMode_ = RepeatModeState::off;
    std::optional<PlayerState> youtubeCache_;
    std::optional<QString> lastYouTubeURL_;
    std::optional<PlayerState> lastYouTubeNonAdState_;
    qint64 youtubeSeekRecoveryGeneration_ = 0;
    std::optional<QString> youtubeOptimisticState_;
    qint64 youtubeOptimisticAtMs_ = 0;
    std::optional<QString> lastYouTubeArtworkKey_;
    std::optional<QString> lastYouTubeArtworkResolvedIdentity_;
    std::optional<QString> lastYouTubeArtworkAttemptKey_;
    double lastYouTubeArtworkAttemptAt_ = 0;
    bool isYouTubeTrackTransitionLoading_ = false;
    bool youtubeTrackTransitionSoftTimedOut_ = false;
    double youtubeTrackTransitionStartedAt_ = 0;
    QString youtubeTrackTransitionBaselineVideoID_;
    std::optional<QString> youtubeTrackTransitionTargetVideoID_;
    QString youtubeTrackTransitionReason_;
};

} // namespace larkspin
