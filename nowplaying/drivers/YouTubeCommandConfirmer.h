#pragma once

#include "nowplaying/MediaRemoteFallback.h"
#include "nowplaying/YouTubeActionPolicy.h"
#include "nowplaying/drivers/YouTubeDriverDetail.h"
#include "sources/youtube/YouTubeCommand.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class YouTubeConnection;
class YouTubeTabStateResolver;
class YouTubeTransitionDisplay;

// Sends a YouTube command and confirms its outcome against the tab's own
// reports: the acknowledgement with its retry, the waits for a fresh state or
// a track change, the toggle's confirmation and the play/pause escalation
// (the command again, the system's remote command as a user gesture, a wake
// of the sleeping tab), and the display's resync when nothing confirmed it.
class YouTubeCommandConfirmer {
public:
    using Run = YouTubeDriverDetail::Run;
    using Ack = YouTubeDriverDetail::Ack;

    // The system's remote command for the now-playing entry of the page.
    // Empty members use MediaRemoteFallback's adapter.
    struct Hooks {
        std::function<bool()> remoteCommandAvailable;
        std::function<QCoro::Task<bool>(MediaRemoteFallback::Command, std::optional<QString> expectedTitle,
                                        double timeout)>
            sendRemoteCommand;
    };

    YouTubeCommandConfirmer(YouTubeConnection& connection, YouTubeTabStateResolver& resolver,
                            YouTubeTransitionDisplay& display, Hooks hooks);

    QCoro::Task<Ack> sendAwaitAckWithRetry(YouTubeCommand command, double timeout, double retryDelay, bool retry,
                                           Run run);
    // The acknowledgement's error as the control message, or the message
    // cleared. Its report is not shown from here: the bridge handed it on,
    // in order, before the acknowledgement came.
    void applyAck(const Ack& ack);
    // Whether the tab plays, from a report newer than the call; none when
    // none came within `timeout` seconds.
    QCoro::Task<std::optional<bool>> freshPlayingState(double timeout, Run run);
    // `before`: the song as it was before the command was sent (its answer
    // is already on display); none: as the display shows it now.
    QCoro::Task<bool> refreshAfterControlAction(double trackChangeTimeout, std::optional<double> rewindWindow, Run run,
                                                std::optional<YouTubeActionPolicy::SongKeys> before = std::nullopt);
    QCoro::Task<void> toggleAndConfirm(bool targetPlaying, QString reason, bool showLoading, Run run);
    QCoro::Task<void> transportAndConfirm(bool targetPlaying, QString reason, bool showLoading,
                                          std::optional<QString> expectedVideoID, bool allowUserFocusWake, Run run);
    QCoro::Task<void> ensureResumedAfterNavigation(QString reason, Run run);
    // The remote command through an open gate, then the wait for its
    // target; true only when the tab confirmed it. `line` is logged once
    // the command went out.
    QCoro::Task<bool> remoteAndConfirm(bool play, std::optional<QString> expectedVideoID, qint64 baselineMs,
                                       double wait, QString line, Run run);
    void resyncAfterFailure(bool targetPlaying);

private:
    // The pause between two looks at the tab's reports: at most `most`,
    // ended early by a new report or the run's cancellation, so a wait
    // answers as soon as the tab does.
    QCoro::Task<void> pauseForReport(Clock::Duration most, Run run);
    QCoro::Task<bool> waitForPlaybackState(bool targetPlaying, qint64 baselineMs, double timeout,
                                           std::optional<QString> expectedVideoID, Run run);
    QCoro::Task<void> waitForEventState(double timeout, Run run);
    bool remoteGateOpen() const;
    QCoro::Task<bool> remoteDispatch(bool play, std::optional<QString> expectedVideoID, Run run);
    std::optional<QString> remoteExpectedTitle(const std::optional<QString>& expectedVideoID) const;

    YouTubeConnection& c_;
    YouTubeTabStateResolver& resolver_;
    YouTubeTransitionDisplay& display_;
    Hooks hooks_;
};

} // namespace larkspin
