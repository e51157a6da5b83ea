#pragma once

#include "bridge/YouTubeBrowser.h"
#include "bridge/wire/YouTubeCommandAck.h"
#include "bridge/wire/YouTubeTabState.h"
#include "nowplaying/MediaRemoteFallback.h"
#include "nowplaying/SourceDriver.h"
#include "nowplaying/YouTubeActionPolicy.h"
#include "nowplaying/YouTubeModeStatus.h"
#include "sources/youtube/YouTubeCommand.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class PowerStatus;
class SettingsStore;
class YouTubeBridgeLink;
class YouTubeController;

// YouTube in a browser tab, through the browser bridge. Transport actions
// run one at a time (one more waits) through the YouTube controller, each
// confirmed against what the tab reports and recovered when the tab sleeps
// or is gone (YouTubeDriver_Commands.cpp). The driver also restores the last
// video's cover on entry, answers the status lines and their buttons, and
// hands the bridge's tab state to the lyrics.
class YouTubeDriver final : public SourceDriver {
public:
    static constexpr char cacheFileName[] = "state.json";

    struct ChromeFacts {
        std::optional<QString> launchTarget; // the Chromium browser to start; none installed
        QString browserName;
        bool running = false; // the extension's browser runs
        bool seen = false;    // the extension connected within 30 days
    };

    struct Hooks {
        // The bridge's newest tab state; empty: none.
        std::function<std::optional<YouTubeTabState>()> tabState;
        // The machine's power sources, for the battery wording; none reads
        // as mains power.
        PowerStatus* powerStatus = nullptr;
        // How the status buttons reach a browser. Empty members use the
        // YouTube browser routing over the application's defaults.
        std::function<YouTubeBrowser()> currentBrowser;
        std::function<void(const QString& url, YouTubeBrowser browser)> openInBrowser;
        // The controller over the bridge, once the bridge runs; none until
        // then, and actions are refused with the not-connected line.
        std::function<YouTubeController*()> controller;
        // The system's remote command for Safari's now-playing entry. Empty
        // members use MediaRemoteFallback's adapter.
        std::function<bool()> remoteCommandAvailable;
        // What the system says of the Chromium browsers, and the background
        // start of one with an address. Empty members ask the system.
        std::function<ChromeFacts()> chromeFacts;
        std::function<void(const QString& bundleID, const QString& url)> launchInBackground;
        std::function<QCoro::Task<bool>(MediaRemoteFallback::Command, std::optional<QString> expectedTitle,
                                        double timeout)>
            sendRemoteCommand;
    };

    YouTubeDriver(SettingsStore& settings, Hooks hooks);
    ~YouTubeDriver() override;

    PlaybackSource source() const override { return PlaybackSource::youtube; }
    // Follows the controller's tab states once the bridge runs.
    QCoro::Task<void> poll() override
    {
        followTabStates();
        co_return;
    }
    double pollInterval(const PlayerState& shown, bool lyricsActive) const override;
    Clock::Duration publishDelay() const override { return Clock::Duration(40); }
    void forgetLastReading() override {}
    void handle(PlayerAction action) override;
    void playURL(const QString& url) override;
    void seek(double seconds) override;
    void requestRepeatMode(RepeatModeState target) override;
    std::optional<StatusDisplay> deadButtonFeedback() const override;
    void leave(PlaybackSource to) override;
    void enter(PlaybackSource from) override;
    RepeatModeState repeatModeOnEntry() const override { return lastRepeatMode_; }
    void repeatModeShown(RepeatModeState mode) override { lastRepeatMode_ = mode; }
    void loadStateFiles() override;
    std::optional<StatusDisplay> statusLines() const override;
    bool performStatusAction(StatusDisplay::OpenAction action) override;
    bool forcesAppTitle(qint64 nowMs) const override;
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const override;

    YouTubeModeStatus status() const { return status_; }
    bool isAdPlaying() const { return isAdPlaying_; }
    bool isTrackTransitionLoading() const { return trackTransitionLoading_; }
    bool trackTransitionSoftTimedOut() const { return trackTransitionSoftTimedOut_; }
    const std::optional<QString>& controlMessage() const { return controlMessage_; }
    const YouTubeActionPolicy::History& history() const { return history_; }
    bool isCommandInFlight() const { return inFlight_; }
    std::optional<PlayerAction> queuedAction() const { return queued_; }
    bool isNavigationLocked() const { return navigationToken_.has_value(); }

    // The Up Next queue's hook for previous and next: true when it served them.
    void setQueueTransportHandler(std::function<bool(PlayerAction)> handler)
    {
        queueTransportHandler_ = std::move(handler);
    }

private:
    // One command's tokens: `alive` stops when the coordinator goes (nothing
    // may touch the driver after that); `cancel` also when the command is
    // let go as stale.
    struct Run {
        std::stop_token alive;
        std::stop_token cancel;
        bool gone() const { return alive.stop_requested(); }
        bool cancelled() const { return cancel.stop_requested(); }
    };
    using Ack = std::optional<YouTubeCommandAck>;

    // ---- intake and admission (YouTubeDriver_Commands.cpp)
    void resetStaleActionIfNeeded(PlayerAction incoming);
    void startCommand(PlayerAction action);
    QCoro::Task<void> commandTask(PlayerAction action, quint64 generation, std::shared_ptr<std::stop_source> stop,
                                  std::stop_token alive);
    void finishCommand(quint64 generation);
    std::optional<quint64> beginNavigationLock(PlayerAction action);
    void finishNavigationLock(quint64 token, bool immediate);
    bool acquireActionLock(PlayerAction action);
    bool shouldThrottle(PlayerAction action);

    // ---- execution
    QCoro::Task<void> execute(PlayerAction action, Run run);
    QCoro::Task<void> dispatchPrevious(Run run);
    QCoro::Task<void> dispatchNext(Run run);
    QCoro::Task<void> dispatchToggle(Run run);
    QCoro::Task<void> recover(PlayerAction action, Run run);
    void resumeWithoutActiveTab(const QString& trigger);

    // ---- sending and confirming
    QCoro::Task<Ack> sendAwaitAckWithRetry(YouTubeCommand command, double timeout, double retryDelay, bool retry,
                                           Run run);
    void applyAck(const Ack& ack);
    QCoro::Task<std::optional<bool>> freshPlayingState(double timeout, Run run);
    // The pause between two looks at the tab's reports: at most `most`,
    // ended early by a new report or the run's cancellation, so a wait
    // answers as soon as the tab does.
    QCoro::Task<void> pauseForReport(Clock::Duration most, Run run);
    bool resolvedPlayingState(qint64 maxAgeMs) const;
    bool hasRecentTabState(qint64 maxAgeMs) const;
    bool hasResumeContext() const;
    QCoro::Task<bool> refreshAfterControlAction(double trackChangeTimeout, std::optional<double> rewindWindow,
                                                Run run);
    QCoro::Task<void> toggleAndConfirm(bool targetPlaying, QString reason, bool showLoading, Run run);
    QCoro::Task<bool> waitForPlaybackState(bool targetPlaying, qint64 baselineMs, double timeout,
                                           std::optional<QString> expectedVideoID, Run run);
    QCoro::Task<void> waitForEventState(double timeout, Run run);
    QCoro::Task<void> transportAndConfirm(bool targetPlaying, QString reason, bool showLoading,
                                          std::optional<QString> expectedVideoID, bool allowUserFocusWake, Run run);
    QCoro::Task<void> ensureResumedAfterNavigation(QString reason, Run run);
    bool remoteGateOpen() const;
    QCoro::Task<bool> remoteDispatch(bool play, std::optional<QString> expectedVideoID, Run run);
    // The remote command through an open gate, then the wait for its
    // target; true only when the tab confirmed it. `line` is logged once
    // the command went out.
    QCoro::Task<bool> remoteAndConfirm(bool play, std::optional<QString> expectedVideoID, qint64 baselineMs,
                                       double wait, QString line, Run run);
    std::optional<QString> remoteExpectedTitle(const std::optional<QString>& expectedVideoID) const;
    void resyncAfterFailure(bool targetPlaying);

    // ---- playing an address
    enum class ChromeReadiness { ready, blocked, fallbackToSafari };
    QCoro::Task<void> openTask(QString commandURL, std::optional<QString> videoID, bool useChrome,
                               std::shared_ptr<std::stop_source> stop, std::stop_token alive);
    QCoro::Task<ChromeReadiness> ensureChromeForPlay(QString commandURL, std::optional<QString> videoID, Run run);
    ChromeFacts chromeFacts() const;
    void launchInBackground(const QString& bundleID, const QString& url);
    void persistResumeURL(const QString& url);

    // ---- what the display shows meanwhile
    void applyTabState(const YouTubeTabState& state);
    void pollTabState();
    void showPending();
    void clearTransientLoading(bool forceMetaClear);
    void beginTrackTransition(const QString& reason);
    void finishTrackTransition();
    void showControlMessage(const QString& text);
    void clearControlMessage();
    void showNotConnected(bool asleep);
    void setStatus(YouTubeModeStatus status);
    void followTabStates();
    void logLine(const QString& line);

    YouTubeController* controller() const;
    YouTubeBridgeLink* link() const;

    bool isOnBattery() const;
    YouTubeBrowser currentBrowser() const;
    void openInBrowser(const QString& url, YouTubeBrowser browser);

    SettingsStore& settings_;
    Hooks hooks_;
    YouTubeModeStatus status_ = YouTubeModeStatus::notConnected;
    std::optional<QString> controlMessage_;
    RepeatModeState lastRepeatMode_ = RepeatModeState::off;
    std::optional<PlayerState> cache_;
    bool isAdPlaying_ = false;
    bool trackTransitionLoading_ = false;
    bool trackTransitionSoftTimedOut_ = false;

    // The command slot: one action runs, one waits. Each admitted action
    // gets a generation, so a command let go as stale never frees the slot
    // of the one admitted after it.
    bool inFlight_ = false;
    qint64 startedAtMs_ = 0;
    std::optional<PlayerAction> current_;
    std::optional<PlayerAction> queued_;
    quint64 generation_ = 0;
    std::shared_ptr<std::stop_source> commandStop_;
    std::map<PlayerAction, qint64> actionLockUntilMs_;
    std::map<PlayerAction, qint64> throttlePassedAtMs_;
    std::optional<quint64> navigationToken_;
    qint64 navigationStartedAtMs_ = 0;
    quint64 nextNavigationToken_ = 0;
    qint64 ignoreHeartbeatUntilMs_ = 0;
    Clock::TimerHandle controlMessageExpiry_;
    Clock::TimerHandle navigationRelease_;
    YouTubeActionPolicy::History history_;
    std::function<bool(PlayerAction)> queueTransportHandler_;
    // Playing an address: the running open, the last request (for the
    // duplicate tap) and the last background start.
    std::shared_ptr<std::stop_source> openStop_;
    QString lastOpenRequestVideoID_;
    qint64 lastOpenRequestAtMs_ = 0;
    std::optional<qint64> hiddenTabStartedAtMs_;
    QString lastYouTubeURL_;
    QPointer<YouTubeController> followed_;
    QMetaObject::Connection following_;
};

} // namespace larkspin
