#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerAction.h"
#include "core/async/Clock.h"
#include "nowplaying/YouTubeActionPolicy.h"
#include "nowplaying/drivers/YouTubeDriverDetail.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class YouTubeBrowserLaunch;
class YouTubeCommandConfirmer;
class YouTubeConnection;
class YouTubeTabStateResolver;
class YouTubeTransitionDisplay;

// The YouTube command slot: a button's action admitted (one runs, one more
// waits; locks and throttles against repeated presses), run through the
// decision table on what the bridge knows of the tab, and recovered when the
// tab sleeps or is gone. A seek runs beside the slot and is checked once the
// tab had time to settle.
class YouTubeCommandSlot {
public:
    using Run = YouTubeDriverDetail::Run;

    YouTubeCommandSlot(YouTubeConnection& connection, YouTubeCommandConfirmer& confirmer,
                       YouTubeTabStateResolver& resolver, YouTubeTransitionDisplay& display,
                       YouTubeBrowserLaunch& launch);
    ~YouTubeCommandSlot();

    void handle(PlayerAction action);
    void seek(double seconds);
    // A command, an address or a switch: a running seek's check is moot.
    void supersedeSeek() { ++seekGeneration_; }

    bool isCommandInFlight() const { return inFlight_; }
    std::optional<PlayerAction> queuedAction() const { return queued_; }
    bool isNavigationLocked() const { return navigationToken_.has_value(); }
    // The Up Next queue's hook for previous and next: true when it served them.
    void setQueueTransportHandler(std::function<bool(PlayerAction)> handler)
    {
        queueTransportHandler_ = std::move(handler);
    }

    // The user picks YouTube: earlier presses lock nothing.
    void entered() { actionLockUntilMs_.clear(); }
    // Whether a tab answers right after the switch; from the Music app
    // without one, the last known context is reported instead.
    QCoro::Task<void> checkTabOnEntry(PlaybackSource from, std::stop_token alive);
    // The integration's reset: the running command is let go, no lock stays.
    void reset();

private:
    // ---- intake and admission
    void resetStaleActionIfNeeded(PlayerAction incoming);
    void startCommand(PlayerAction action);
    QCoro::Task<void> commandTask(PlayerAction action, quint64 generation, std::shared_ptr<std::stop_source> stop,
                                  std::stop_token alive);
    void finishCommand(quint64 generation);
    std::optional<quint64> beginNavigationLock(PlayerAction action);
    void finishNavigationLock(quint64 token, bool immediate);
    bool acquireActionLock(PlayerAction action);
    bool shouldThrottle(PlayerAction action);
    void clearCommandSlot();

    // ---- execution
    QCoro::Task<void> execute(PlayerAction action, Run run);
    QCoro::Task<void> dispatchPrevious(Run run);
    QCoro::Task<void> dispatchNext(Run run);
    QCoro::Task<void> dispatchToggle(Run run);
    QCoro::Task<void> recover(PlayerAction action, Run run);
    void resumeWithoutActiveTab(const QString& trigger);
    bool hasResumeContext() const;

    QCoro::Task<void> seekTask(double target, quint64 generation, qint64 startMs, bool wasPlaying,
                               std::optional<QString> videoID, std::optional<QString> tabUUID, std::stop_token alive);

    YouTubeConnection& c_;
    YouTubeCommandConfirmer& confirmer_;
    YouTubeTabStateResolver& resolver_;
    YouTubeTransitionDisplay& display_;
    YouTubeBrowserLaunch& launch_;

    // One action runs, one waits. Each admitted action gets a generation, so
    // a command let go as stale never frees the slot of the one admitted
    // after it.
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
    Clock::TimerHandle navigationRelease_;
    std::function<bool(PlayerAction)> queueTransportHandler_;
    quint64 seekGeneration_ = 0;
};

} // namespace larkspin
