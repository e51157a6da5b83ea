#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerAction.h"
#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "lyrics/LyricsTrackContext.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/PlayLogHandOff.h"
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/SourceDriver.h"
#include "nowplaying/StateFileStore.h"
#include "nowplaying/StatusDisplay.h"
#include "nowplaying/SystemNowPlayingPublisher.h"
#include "platform/SystemNowPlaying.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <list>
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
    // Loads an image for the system now-playing information.
    using ArtworkImageLoader = SystemNowPlayingPublisher::ImageLoader;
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
    static constexpr qint64 stateFileMaxBytes = StateFileStore::maxBytes;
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
    bool ownScrobbleSessionActive() const { return playLog_.ownSessionActive(); }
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
    // The desktop's media controls: the mode itself; nothing when it is on already.
    void requestRepeatMode(RepeatModeState target);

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
    void waitForStateFiles() { stateFiles_->waitForIdle(); }

signals:
    // The display state changed in anything but the ticker's advance: a
    // publish, a command's optimistic state, a seek.
    void displayStateChanged(const larkspin::PlayerState& state);
    // The position ticker moved the shown position on (four times a second
    // while playing); nothing else changed, and displayState() holds the new
    // position. Only what shows the position follows it.
    void positionChanged(double seconds);
    // A seek moved the shown position to `seconds` (displayStateChanged
    // carries the same state): a clock that follows the position starts over
    // there rather than taking it for a doubtful reading.
    void seeked(double seconds);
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
    void installWiring(SystemNowPlaying* systemNowPlaying);
    // Loads local images only, one turn later.
    ArtworkImageLoader localImageLoader();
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
    void stopPositionTicker();

    // ---- switching (NowPlayingService_Switching.cpp) ----
    void onPlaybackSourceDelivered(PlaybackSource source);
    void onArtworkSourceDelivered();
    void handleSourceSwitch(PlaybackSource from, PlaybackSource to);
    void pollOnceInTask();

    // Collaborators (fixed).
    SettingsStore& settings_;
    Clock& clock_;
    LogFunction log_;
    std::unique_ptr<StateFileStore> stateFiles_;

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

    // Where each published state goes besides the display.
    PlayLogHandOff playLog_;
    std::unique_ptr<SystemNowPlayingPublisher> systemNowPlaying_;

    // Source and monitoring.
    PlaybackSource playbackSource_ = PlaybackSource::youtube;
    TaskSlot pollTask_;
    double lastPollLogTime_ = 0;
    QString lastPollLogLine_;

    // Display coalescing.
    std::optional<PlayerState> pendingDisplayState_;
    Clock::TimerHandle updateWorkItem_;

    // Position ticker and repeat-loop recovery.
    TaskSlot positionTickerTask_;
    double positionTickerLastSampleAt_ = 0;
    double lastRepeatLoopRecoveryAt_ = 0;

    // Pending hops and fire-and-forget tasks; pruned as they finish.
    std::vector<Clock::TimerHandle> hops_;
    std::list<std::unique_ptr<TaskSlot>> detached_;

    // Subscriptions.
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace larkspin
