#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerAction.h"
#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "core/async/Result.h"
#include "core/async/SerialQueue.h"
#include "core/async/TaskSlot.h"
#include "lyrics/LyricsTrackContext.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/SourceDriver.h"
#include "nowplaying/StatusDisplay.h"
#include "platform/SystemNowPlaying.h"
#include "scrobbling/ScrobbleTrackDescriptor.h"

#include <QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace larkspin {

class ScrobbleSessions;
class SettingsStore;

// The now-playing coordinator: routes every transport command to the selected
// source's driver, polls that driver at its interval, coalesces the readings
// into the one published display state, keeps the shown position moving,
// switches sources with each source's last state restored, hands the play
// log its sessions and keeps the system's now-playing information. It never
// names a source: each is a SourceDriver. Lives on the main thread for the
// life of the process.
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
        Clock& clock;
        // One driver per source; a source without one does nothing.
        std::vector<std::unique_ptr<SourceDriver>> drivers;
        // The folder of the state files.
        QString supportDir;
        // The play log's sessions; none until the play log exists.
        ScrobbleSessions* scrobbleSessions = nullptr;
        SystemNowPlaying* systemNowPlaying = nullptr;
        // Empty: local image files only.
        ArtworkImageLoader imageLoader;
        // Empty: LogService::shared().
        LogFunction log;
    };

    static constexpr const char* artworkClearMarker = DriverHost::artworkClearMarker;
    // One track's texts and addresses: anything near this is not a state file.
    static constexpr qint64 stateFileMaxBytes = 1024 * 1024;
    // How long termination waits for the play log to close the open session.
    static constexpr int terminationSessionTimeoutMs = 1500;
    // How long a transient status stays up after its latest assignment.
    static constexpr int transientStatusMs = 6000;

    explicit NowPlayingService(Collaborators collaborators, QObject* parent = nullptr);
    ~NowPlayingService() override;

    // Published state.
    const PlayerState& displayState() const { return displayState_; }
    RepeatModeState repeatMode() const { return repeatMode_; }
    void setRepeatMode(RepeatModeState mode);
    const std::optional<StatusDisplay>& transientStatus() const { return transientStatus_; }
    bool ownScrobbleSessionActive() const { return ownScrobbleSessionActive_; }
    PlaybackSource playbackSource() const { return playbackSource_; }

    // Hooks the application delegate and the desktop-lyrics controller set.
    void setNotchLyricsActive(bool active) { notchLyricsActive_ = active; }
    void setDesktopLyricsActive(bool active) { desktopLyricsActive_ = active; }

    // Commands.
    void send(PlayerAction action);
    // Plays a chosen address in the selected source (a YouTube watch page).
    void play(const QString& url);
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
    // Whether the menu-bar item must show the app's own title rather than the
    // track for `source`.
    bool shouldForceLarkspinStatusTitle(PlaybackSource source) const;

    // Which song the lyrics engine should follow; none without a title.
    std::optional<LyricsTrackContext> currentLyricsTrackContext() const;

    // The transport action a command of the desktop's media controls stands
    // for, given what is shown; none when it would change nothing.
    static std::optional<PlayerAction> actionForSystemCommand(SystemNowPlaying::Command command,
                                                              const PlayerState& display);

    // Application termination: stops the position ticker, has every driver
    // save its state files and closes the open play session, waiting at most
    // terminationSessionTimeoutMs for the play log to apply it.
    void prepareForTermination();

    // Blocks until every state-file read and write handed to the state queue
    // so far has finished (their results reach the coordinator through the
    // event loop).
    void waitForStateFiles();

signals:
    // The display state changed in anything but the ticker's advance: a
    // publish, a command's optimistic state, a seek.
    void displayStateChanged(const larkspin::PlayerState& state);
    // The position ticker moved the shown position on (four times a second
    // while playing); nothing else changed, and displayState() holds the new
    // position. Only what shows the position follows it.
    void positionChanged(double seconds);
    void repeatModeChanged(larkspin::RepeatModeState mode);
    void transientStatusChanged();
    void ownScrobbleSessionActiveChanged(bool active);
    // Something statusDisplay() reads has changed; the panel reads it again.
    void statusInputsChanged();

private:
    class Host;
    friend class Host;

    // ---- frame (NowPlayingService.cpp) ----
    SourceDriver* driverFor(PlaybackSource source) const;
    SourceDriver* selectedDriver() const { return driverFor(playbackSource_); }
    void setDisplayState(const PlayerState& state);
    void log(const QString& message, const QString& category) const;
    double nowSeconds() const;
    // A main-thread hop: runs fn after `delay`, unless the coordinator is
    // gone by then.
    void hopAfter(Clock::Duration delay, std::function<void()> fn);
    // A fire-and-forget coroutine, stopped only when the coordinator goes.
    void detach(std::function<QCoro::Task<void>(std::stop_token)> start);
    void installWiring();
    // State files go through StoredDocument under stateFileMaxBytes: one that
    // cannot be read or that `decode` refuses is kept aside, named for `at`,
    // and the source starts without it. Answers the bytes read.
    static Result<QByteArray> readStateDocument(const QString& path, const QDateTime& at,
                                                const std::function<bool(const QByteArray&)>& decode);
    void logUnusableStateFile(const Error& error);
    void loadStateFile(const QString& fileName, DriverHost::StateFileDecoder decode);
    std::optional<PlayerState> readStateFileNow(const QString& fileName);
    // Writes a state file on the state queue, only when `key` (what the
    // content stands for) differs from the key of the last write there.
    void writeStateFile(const QString& fileName, const QByteArray& bytes, const QByteArray& key);
    void showTransientStatus(const StatusDisplay& status);
    QCoro::Task<void> clearTransientStatusAfterDelay(std::stop_token token);

    // ---- commands (NowPlayingService_Commands.cpp) ----
    void showSeekPosition(double target);
    void applyOptimisticTransportState(PlayerAction action);

    // ---- monitoring (NowPlayingService_Monitoring.cpp) ----
    QCoro::Task<void> monitoringLoop(std::stop_token token);
    double pollInterval() const;
    void scheduleDisplayUpdate(const PlayerState& state, PlaybackSource source);
    void publishPendingDisplayState();
    void logPoll(const QString& message);

    // ---- publishing (NowPlayingService_Publishing.cpp) ----
    PlayerState withInstantArtworkClear(const PlayerState& state) const;
    void handlePositionTicker(const PlayerState& state);
    QCoro::Task<void> positionTicker(std::stop_token token);
    void advanceDisplayPositionFromTicker();
    void updateNowPlayingInfo(const PlayerState& state);
    void loadArtworkForNowPlaying(const PlayerState& state, const QString& key);
    void stopPositionTicker();
    // The play log's hand-off: one step per published state.
    void handleScrobblePipeline(const PlayerState& state);
    std::optional<ScrobbleTrackDescriptor> scrobbleDescriptor(const PlayerState& state) const;
    // A progress sample when the transport changed or the last one is 0.9 s old.
    void pushScrobbleProgress(const PlayerState& state);
    // Ends the coordinator's own session, never waiting for the play log.
    void endOwnScrobbleSession(const QString& reason);
    void setOwnScrobbleSessionActive(bool active);

    // ---- switching (NowPlayingService_Switching.cpp) ----
    void onPlaybackSourceDelivered(PlaybackSource source);
    void onArtworkSourceDelivered();
    void handleSourceSwitch(PlaybackSource from, PlaybackSource to);
    void pollOnceInTask();

    // Collaborators (fixed).
    SettingsStore& settings_;
    Clock& clock_;
    QString supportDir_;
    ScrobbleSessions* scrobbleSessions_;
    QPointer<SystemNowPlaying> systemNowPlaying_;
    ArtworkImageLoader imageLoader_;
    LogFunction log_;
    // Every state-file read and write, in order.
    std::unique_ptr<SerialQueue> ioQueue_;

    // The drivers, each with its host.
    std::vector<std::unique_ptr<SourceDriver>> drivers_;
    std::vector<std::unique_ptr<Host>> hosts_;

    // Published.
    PlayerState displayState_;
    bool notchLyricsActive_ = false;
    bool desktopLyricsActive_ = false;
    RepeatModeState repeatMode_ = RepeatModeState::off;
    std::optional<StatusDisplay> transientStatus_;
    TaskSlot transientStatusTask_;
    bool ownScrobbleSessionActive_ = false;

    // The play log's open session of the coordinator.
    std::optional<QString> activeScrobbleIdentity_;
    std::optional<LocalPlaybackSource> activeScrobbleSource_;
    QString activeScrobbleTrackKey_;
    double lastScrobbleProgressPushAt_ = 0;
    QString lastScrobbleTransportState_ = QStringLiteral("idle");

    // Source and monitoring.
    PlaybackSource playbackSource_ = PlaybackSource::youtube;
    TaskSlot pollTask_;
    double lastPollLogTime_ = 0;

    // Display coalescing.
    std::optional<PlayerState> pendingDisplayState_;
    Clock::TimerHandle updateWorkItem_;

    // Position ticker and repeat-loop recovery.
    TaskSlot positionTickerTask_;
    double positionTickerLastSampleAt_ = 0;
    double lastRepeatLoopRecoveryAt_ = 0;

    // System now-playing information.
    std::optional<QImage> publishedArtwork_;
    std::optional<QString> publishedArtworkKey_;
    std::optional<QString> artworkLoadKey_;
    QString publishedArtworkReference_;

    // The key of what was last written to (or read from) each state file, by
    // file name.
    std::map<QString, QByteArray> lastWrittenStateFiles_;

    // Pending hops and fire-and-forget tasks; pruned as they finish.
    std::vector<Clock::TimerHandle> hops_;
    std::list<std::unique_ptr<TaskSlot>> detached_;

    // Subscriptions.
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace larkspin
