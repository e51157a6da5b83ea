// Sending a YouTube command and confirming its outcome against the tab's own
// reports: the acknowledgement with its retry, the waits for a fresh state or
// a track change, the toggle's confirmation and the play/pause escalation.
#include "nowplaying/drivers/YouTubeDriver.h"

#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/drivers/YouTubeDriver_Private.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

#ifndef LARKSPIN_YOUTUBE_SITE_DOMAIN
// The guard lets the build supply another domain. The value must stay a string literal, because
// applyAck hands it to QStringLiteral when it builds the error message.
#define LARKSPIN_YOUTUBE_SITE_DOMAIN "youtube.com"
#endif

namespace Policy = YouTubeActionPolicy;
using Kind = YouTubeCommand::Kind;
using namespace YouTubeDriverDetail;

// An empty result means that no acknowledgement came, while a refusal comes back as an Ack with ok
// false. Only silence leads to a resend, and only when retry is set, so callers pass false for
// commands that must not be repeated or that they repeat themselves. After each co_await the code
// tests run.gone() before it touches a member again.
QCoro::Task<YouTubeDriver::Ack> YouTubeDriver::sendAwaitAckWithRetry(YouTubeCommand command, double timeout,
                                                                     double retryDelay, bool retry, Run run)
{
    YouTubeController* c = controller();
    if (!c) {
        co_return std::nullopt;
    }
    const QString text = YouTubeCommandPolicy::text(command);
    // The 700 ms window is set before the send, so it already covers the time in which the
    // acknowledgement is awaited. The resend below opens a new one, since the first has normally
    // run out by then.
    ignoreHeartbeatUntilMs_ = host().clock().nowMs() + 700;
    Ack ack = co_await c->sendAwaitAck(command, seconds(timeout));
    if (run.gone() || ack) {
        co_return ack;
    }
    // The link is read afresh after the wait rather than carried across it, since it may have
    // changed or disappeared while the coroutine was suspended.
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        co_return std::nullopt;
    }
    if (!retry) {
        bridge->clearTargetUUIDHint(QStringLiteral("ack-timeout-%1-no-retry").arg(text));
        bridge->requestState();
        logLine(QStringLiteral("youtube command ack timeout cmd=%1 (no retry)").arg(text));
        bridge->dumpRecentEvents(QStringLiteral("ack-timeout-no-retry-") + text);
        co_return std::nullopt;
    }
    // The target hint is dropped before the resend, so the second attempt is not tied to the tab
    // that stayed silent. The state request gives tabs a chance to report during the short pause,
    // which lasts at least 50 ms even if retryDelay is zero or negative.
    bridge->clearTargetUUIDHint(QStringLiteral("ack-timeout-%1-retry").arg(text));
    bridge->requestState();
    // A cancelled pause still sends the retry: the slot's owner decides.
    co_await host().clock().sleep(seconds(std::max(retryDelay, 0.05)), run.cancel);
    if (run.gone() || !(c = controller())) {
        co_return std::nullopt;
    }
    ignoreHeartbeatUntilMs_ = host().clock().nowMs() + 700;
    ack = co_await c->sendAwaitAck(command, seconds(timeout));
    if (run.gone() || ack || !(bridge = link())) {
        co_return ack;
    }
    const auto status = bridge->status();
    // Two silent attempts do not prove that the link is down. A tab report from the last 12 s, or
    // a link that calls itself connected or ready, still counts as alive. In that case only
    // notConnected is lifted to ok, so a more specific status such as autoplayBlocked or
    // tabSuspended survives.
    const bool alive = hasRecentTabState(12000) || status.connected || status.ready;
    if (alive && status_ == YouTubeModeStatus::notConnected) {
        setStatus(YouTubeModeStatus::ok);
    } else if (!alive) {
        setStatus(YouTubeModeStatus::notConnected);
    }
    bridge->reconnectExtensionIfNeeded();
    bridge->requestState();
    logLine(QStringLiteral("youtube command ack timeout cmd=") + text);
    bridge->dumpRecentEvents(QStringLiteral("ack-timeout-") + text);
    co_return std::nullopt;
}

// Feeds an acknowledgement into the shown state. An empty one changes nothing, so a control
// message already on display stays. The attached tab state is applied even when the command
// failed, because it still tells what the tab is doing. A failure without error text is passed
// over silently.
void YouTubeDriver::applyAck(const Ack& ack)
{
    if (!ack) {
        return;
    }
    if (ack->state) {
        applyLiveUpdate(*ack->state);
    }
    if (ack->ok) {
        clearControlMessage();
        return;
    }
    if (ack->error && !ack->error->isEmpty()) {
        logLine(QStringLiteral("youtube command ack failed id=%1 error=%2").arg(ack->commandId, *ack->error));
        YouTubeBridgeLink* bridge = link();
        showControlMessage(Policy::messageForCommandError(*ack->error, bridge && bridge->safariRecoveryStandsDown(),
                                                          QStringLiteral(LARKSPIN_YOUTUBE_SITE_DOMAIN)));
    }
}

// Sleeps for at most the given time, but wakes early on a new tab report or on cancellation, so
// the polling loops react at once without a short interval. It does not tell which of these ended
// the pause, so callers must look at the state and at run again.
QCoro::Task<void> YouTubeDriver::pauseForReport(Clock::Duration most, Run run)
{
    // Owned by the signal's handler as well: a report resumes this
    // coroutine from inside the handler, which may end its frame.
    auto wake = std::make_shared<std::stop_source>();
    // If run.cancel has already been stopped, std::stop_callback calls the lambda from its
    // constructor, and the sleep below starts with a stopped token.
    std::stop_callback onCancel(run.cancel, [wake] { wake->request_stop(); });
    QMetaObject::Connection report;
    if (YouTubeBridgeLink* bridge = link()) {
        report = QObject::connect(bridge, &YouTubeBridgeLink::lastStateChanged, [wake] { wake->request_stop(); });
    }
    co_await host().clock().sleep(most, wake->get_token());
    // This uses nothing but the local connection, so it needs no run.gone() test after the sleep.
    // Without it, handlers would pile up on the link with each pass of a waiting loop. With no
    // link the connection is empty and disconnecting it does nothing.
    QObject::disconnect(report);
}

// Asks the tab for a report and returns its playing flag. An empty result means that nothing new
// arrived in time, which callers must keep apart from false, a tab that answered and is paused.
QCoro::Task<std::optional<bool>> YouTubeDriver::freshPlayingState(double timeout, Run run)
{
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        co_return std::nullopt;
    }
    const auto playback = bridge->playbackState();
    // Takes the newest stamp of both sources, and a report must be strictly newer to count. With
    // playback stamped 5000 and the tab state 5200 the baseline is 5200: a report stamped 5200 is
    // still old news, one stamped 5201 is an answer.
    const qint64 baseline = std::max({qint64(0), playback ? playback->updatedAtMs : 0, stampOf(bridge->lastState())});
    bridge->requestState();
    const qint64 deadline = host().clock().nowMs() + static_cast<qint64>(timeout * 1000);
    while (host().clock().nowMs() < deadline && !run.cancelled()) {
        if (!(bridge = link())) {
            co_return std::nullopt;
        }
        if (const auto p = bridge->playbackState(); p && p->updatedAtMs > baseline) {
            co_return p->isPlaying;
        }
        if (const auto s = bridge->lastState();
            s && YouTubeURLPolicy::isYouTubeURL(s->url) && s->updatedAtMs > baseline) {
            co_return s->playing;
        }
        co_await pauseForReport(Clock::Duration(60), run);
        if (run.gone()) {
            co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

// Takes the first source that is young enough: the playback report, then the tab state if it is on
// a YouTube page, then the displayed state. That last fallback has no age limit, so the result can
// rest on an old display when the tab has been quiet.
bool YouTubeDriver::resolvedPlayingState(qint64 maxAgeMs) const
{
    const qint64 now = host().clock().nowMs();
    if (YouTubeBridgeLink* bridge = link()) {
        if (const auto p = bridge->playbackState(); p && Policy::isWithin(p->updatedAtMs, now, maxAgeMs)) {
            return p->isPlaying;
        }
        if (const auto s = bridge->lastState();
            s && YouTubeURLPolicy::isYouTubeURL(s->url) && Policy::isWithin(s->updatedAtMs, now, maxAgeMs)) {
            return s->playing;
        }
    }
    return host().displayState().state == QLatin1String("playing");
}

bool YouTubeDriver::hasRecentTabState(qint64 maxAgeMs) const
{
    YouTubeBridgeLink* bridge = link();
    const std::optional<YouTubeTabState> s = bridge ? bridge->lastState() : std::nullopt;
    return s && YouTubeURLPolicy::isYouTubeURL(s->url)
        && Policy::isRecent(s->updatedAtMs, host().clock().nowMs(), maxAgeMs);
}

// One YouTube address among the displayed state, the last tab report, the remembered address, the
// cache and the newest history entry is enough. Their order does not matter, since the result is
// just yes or no.
bool YouTubeDriver::hasResumeContext() const
{
    YouTubeBridgeLink* bridge = link();
    const std::optional<YouTubeTabState> s = bridge ? bridge->lastState() : std::nullopt;
    const QString candidates[] = {
        host().displayState().url,
        s ? s->url : QString(),
        lastYouTubeURL_,
        cache_ ? cache_->url : QString(),
        history_.urls.isEmpty() ? QString() : history_.urls.last(),
    };
    return std::any_of(std::begin(candidates), std::end(candidates),
                       [](const QString& url) { return YouTubeURLPolicy::isYouTubeURL(url.trimmed()); });
}

// Returns true only when the displayed song differs from the one before the action. Timeout,
// cancellation and a detected rewind give false. A caller that has already waited since the action
// should pass baseline, because the display may show the new song by now and no change would be
// seen.
QCoro::Task<bool> YouTubeDriver::refreshAfterControlAction(double trackChangeTimeout,
                                                           std::optional<double> rewindWindow, Run run,
                                                           std::optional<Policy::SongKeys> baseline)
{
    // The keys must be taken before the first pollState, which may already bring the new song into
    // the display.
    const Policy::SongKeys before = baseline.value_or(Policy::songKeys(host().displayState()));
    const qint64 start = host().clock().nowMs();
    if (YouTubeBridgeLink* bridge = link()) {
        bridge->requestState();
    }
    co_await pollState(run.alive);
    if (run.gone()) {
        co_return false;
    }
    // The limit is at least 0.8 s: a timeout of 0.5 becomes 800 ms, which allows looks at roughly
    // 0, 250, 500 and 750 ms, fewer if the polls themselves take time.
    const qint64 limitMs = static_cast<qint64>(std::max(trackChangeTimeout, 0.8) * 1000);
    bool result = false;
    for (;;) {
        if (host().clock().nowMs() - start >= limitMs || run.cancelled()) {
            break;
        }
        const Policy::SongKeys now = Policy::songKeys(host().displayState());
        if (Policy::songChanged(before, now)) {
            result = true;
            break;
        }
        const double elapsed = static_cast<double>(host().clock().nowMs() - start) / 1000.0;
        // A rewind means that the same song started over, so waiting for another one would use up
        // the timeout for nothing. The result stays false, but the transition is still settled
        // below.
        if (rewindWindow && Policy::rewound(before, now, elapsed, *rewindWindow)) {
            break;
        }
        co_await host().clock().sleep(Clock::Duration(250), run.cancel);
        if (run.gone()) {
            co_return false;
        }
        if (YouTubeBridgeLink* bridge = link()) {
            bridge->requestState();
        }
        co_await pollState(run.alive);
        if (run.gone()) {
            co_return false;
        }
    }
    // Settle the transition on what the tab said last.
    const std::optional<YouTubeTabState> last = link() ? link()->lastState() : std::nullopt;
    if (last) {
        updateTrackTransition(*last);
    } else {
        maybeHandleTransitionTimeout();
    }
    // The loading display must stay while the transition is still loading or has passed its soft
    // timeout, so it is cleared only once neither holds.
    if (!transition_.loading && !transition_.softTimedOut) {
        clearTransientLoading(false);
    }
    co_return result;
}

// ---------------------------------------------------------------- confirmation

QCoro::Task<void> YouTubeDriver::toggleAndConfirm(bool targetPlaying, QString reason, bool showLoading, Run run)
{
    if (showLoading) {
        showPending();
    }
    YouTubeBridgeLink* bridge = link();
    // Read before the command goes out, so that reports older than the toggle cannot confirm it.
    const qint64 baseline = bridge ? stampOf(bridge->lastState()) : 0;
    const Ack ack = co_await sendAwaitAckWithRetry(YouTubeCommand::of(Kind::toggle), 2.6, 0.18, false, run);
    if (run.gone()) {
        co_return;
    }
    applyAck(ack);
    if (ack && ack->ok && ack->state && YouTubeURLPolicy::isYouTubeURL(ack->state->url)
        && ack->state->playing == targetPlaying) {
        clearTransientLoading(false);
        co_return;
    }
    const bool confirmed = co_await waitForPlaybackState(targetPlaying, baseline, 1.1, std::nullopt, run);
    if (run.gone()) {
        co_return;
    }
    if (confirmed) {
        clearTransientLoading(false);
        co_return;
    }
    // A cancelled wait also comes back as unconfirmed. Without this test the fallback would go on
    // to send commands for an action that has been given up.
    if (run.cancelled()) {
        co_return;
    }
    logLine(QStringLiteral("youtube %1 page-local toggle not confirmed; enforcing target=%2")
                .arg(reason, word(targetPlaying)));
    co_await transportAndConfirm(targetPlaying, reason + QStringLiteral("-fallback"), false, std::nullopt, true, run);
}

// Waits until the playback report or the tab state shows targetPlaying on the expected video. A
// stamp equal to baselineMs is accepted, unlike in freshPlayingState, because transportAndConfirm
// may pass the stamp of the very report that should confirm the command. The timeout is raised to
// at least 0.4 s.
QCoro::Task<bool> YouTubeDriver::waitForPlaybackState(bool targetPlaying, qint64 baselineMs, double timeout,
                                                      std::optional<QString> expectedVideoID, Run run)
{
    const std::optional<QString> expected = normalizedVideo(expectedVideoID);
    const qint64 deadline = host().clock().nowMs() + static_cast<qint64>(std::max(timeout, 0.4) * 1000);
    qint64 lastRequest = 0;
    while (host().clock().nowMs() < deadline) {
        if (run.cancelled()) {
            co_return false;
        }
        YouTubeBridgeLink* bridge = link();
        if (!bridge) {
            co_return false;
        }
        const std::optional<YouTubeTabState> s = bridge->lastState();
        // The playback report is not checked against the video by itself, so this result from the
        // tab state guards both tests below.
        const bool matches = YouTubeURLPolicy::youtubeStateMatchesExpectedVideo(s, expected);
        if (const auto p = bridge->playbackState();
            p && p->updatedAtMs >= baselineMs && matches && p->isPlaying == targetPlaying) {
            if (s && YouTubeURLPolicy::isYouTubeURL(s->url)) {
                applyLiveUpdate(*s);
            }
            co_return true;
        }
        if (s && YouTubeURLPolicy::isYouTubeURL(s->url) && s->updatedAtMs >= baselineMs && matches
            && s->playing == targetPlaying) {
            applyLiveUpdate(*s);
            co_return true;
        }
        const qint64 now = host().clock().nowMs();
        // Starting from zero, the first pass asks at once, and later ones no more often than every
        // 250 ms. With undisturbed 90 ms pauses the passes come at 0, 90, 180 and 270 ms, so the
        // second request goes out at 270.
        if (now - lastRequest > 250) {
            bridge->requestState();
            lastRequest = now;
        }
        co_await pauseForReport(Clock::Duration(90), run);
        if (run.gone()) {
            co_return false;
        }
    }
    // After the deadline one last poll brings the display up to date. The result is false whatever
    // it finds, so the caller goes on to its next step.
    co_await pollState(run.alive);
    co_return false;
}

// Waits for a tab report newer than the current one, whether it says playing or paused, and then
// ends the loading display. If none comes, it requests the state, allows 220 ms for the reply,
// polls and clears the display anyway, so the loading state does not stay for good. A cancelled
// run leaves the display alone.
QCoro::Task<void> YouTubeDriver::waitForEventState(double timeout, Run run)
{
    YouTubeBridgeLink* bridge = link();
    const qint64 baseline = bridge ? stampOf(bridge->lastState()) : 0;
    const qint64 deadline = host().clock().nowMs() + static_cast<qint64>(std::max(timeout, 0.35) * 1000);
    // A cancelled run ends the wait at once: its sleeps would no longer
    // pause, and the loop would spin until the deadline.
    while (host().clock().nowMs() < deadline && !run.cancelled()) {
        bridge = link();
        if (bridge && stampOf(bridge->lastState()) > baseline) {
            clearTransientLoading(false);
            co_return;
        }
        co_await pauseForReport(Clock::Duration(80), run);
        if (run.gone()) {
            co_return;
        }
    }
    if (run.cancelled()) {
        co_return;
    }
    if ((bridge = link())) {
        bridge->requestState();
    }
    co_await host().clock().sleep(Clock::Duration(220), run.cancel);
    if (run.gone()) {
        co_return;
    }
    co_await pollState(run.alive);
    if (run.gone()) {
        co_return;
    }
    clearTransientLoading(false);
}

// The remote command needs both the system facility, or the hook that replaces its test, and a
// link whose Safari recovery is not standing down. Without a link nothing could confirm the
// outcome either.
bool YouTubeDriver::remoteGateOpen() const
{
    const bool available =
        hooks_.remoteCommandAvailable ? hooks_.remoteCommandAvailable() : MediaRemoteFallback::isAvailable();
    YouTubeBridgeLink* bridge = link();
    return available && bridge && !bridge->safariRecoveryStandsDown();
}

// Chooses the title passed along with the remote command. The tab's title is used if its video
// matches or no video is expected. A blank title or the bare site name says nothing about the
// video, so then the displayed track stands in, and with that blank too the result is empty.
std::optional<QString> YouTubeDriver::remoteExpectedTitle(const std::optional<QString>& expectedVideoID) const
{
    const std::optional<QString> expected = normalizedVideo(expectedVideoID);
    YouTubeBridgeLink* bridge = link();
    if (const std::optional<YouTubeTabState> s = bridge ? bridge->lastState() : std::nullopt) {
        // Only the tab's ID is lowered here, so the expected one must already be in lower case.
        const bool sameVideo = !expected || (s->videoID && s->videoID->toLower() == *expected);
        const QString title = s->title.trimmed();
        if (sameVideo && !title.isEmpty() && title != QLatin1String("YouTube")) {
            return title;
        }
    }
    const QString shown = host().displayState().track.trimmed();
    return shown.isEmpty() ? std::nullopt : std::optional(shown);
}

QCoro::Task<bool> YouTubeDriver::remoteDispatch(bool play, std::optional<QString> expectedVideoID, Run run)
{
    const auto command = play ? MediaRemoteFallback::Command::play : MediaRemoteFallback::Command::pause;
    const std::optional<QString> title = remoteExpectedTitle(expectedVideoID);
    const bool sent = hooks_.sendRemoteCommand ? co_await hooks_.sendRemoteCommand(command, title, 1.6)
                                               : co_await MediaRemoteFallback::sendToSafari(command, title, 1.6);
    co_return !run.gone() && sent;
}

// False covers a closed gate, a failed dispatch, a missing confirmation and an ended run alike.
// Callers must therefore test run.gone() themselves before they treat false as a reason to
// escalate. The line is logged only once the command was really sent.
QCoro::Task<bool> YouTubeDriver::remoteAndConfirm(bool play, std::optional<QString> expectedVideoID,
                                                  qint64 baselineMs, double wait, QString line, Run run)
{
    if (!remoteGateOpen()) {
        co_return false;
    }
    const bool sent = co_await remoteDispatch(play, expectedVideoID, run);
    if (run.gone() || !sent) {
        co_return false;
    }
    logLine(line);
    if (YouTubeBridgeLink* bridge = link()) {
        bridge->requestState();
    }
    const bool confirmed = co_await waitForPlaybackState(play, baselineMs, wait, expectedVideoID, run);
    co_return !run.gone() && confirmed;
}

// After an unconfirmed command the display may show a state that never came about. The policy
// picks the state to show, and an empty answer leaves the display alone. Only the state and its
// time are replaced; track, address and the rest are kept.
void YouTubeDriver::resyncAfterFailure(bool targetPlaying)
{
    YouTubeBridgeLink* bridge = link();
    const std::optional<QString> state = Policy::resyncState(
        host().displayState().state, targetPlaying, bridge ? bridge->lastState() : std::nullopt, host().clock().nowMs());
    if (!state) {
        return;
    }
    PlayerState shown = host().displayState();
    shown.state = *state;
    shown.updated = host().clock().nowMs();
    host().show(shown);
    logLine(QStringLiteral("youtube resync after unconfirmed command state=") + *state);
}

// Drives the tab to targetPlaying in stages of rising intrusiveness: for a quiet or blocked page a
// remote command and a wake, then up to two direct commands, then, if allowUserFocusWake is set,
// further remote commands and a tab wake. The first confirmation ends the run. If no stage
// succeeds, the display is brought back in line with what is known.
QCoro::Task<void> YouTubeDriver::transportAndConfirm(bool targetPlaying, QString reason, bool showLoading,
                                                     std::optional<QString> expectedVideoID, bool allowUserFocusWake,
                                                     Run run)
{
    const YouTubeCommand command = YouTubeCommand::of(targetPlaying ? Kind::playWithoutFocus : Kind::pause);
    const QString target = word(targetPlaying);
    const std::optional<QString> expected = normalizedVideo(expectedVideoID);
    const auto matchesExpected = [&](const std::optional<YouTubeTabState>& s) {
        return YouTubeURLPolicy::youtubeStateMatchesExpectedVideo(s, expected);
    };
    if (showLoading) {
        showPending();
    }
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        co_return;
    }
    const qint64 initialBaseline = stampOf(bridge->lastState());
    const qint64 age = host().clock().nowMs() - initialBaseline;
    const auto status = bridge->status();
    // Quiet means no report for more than 8 s, or a link that is neither ready nor connected. A
    // report 9 s old gives an age of 9000 and counts as quiet even on a connected link; one 5 s
    // old does not if the link is ready.
    const bool quiet = age > 8000 || (!status.ready && !status.connected);
    const QString lastError = status.lastError.value_or(QString());
    const bool priorBlock = lastError.contains(QLatin1String("autoplay-blocked"));
    const bool priorAsleep = lastError.contains(QLatin1String("tab-unresponsive"));

    // A quiet or blocked page is reached first through the system's own
    // remote command, which counts as a user gesture; else a wake.
    if (targetPlaying && (quiet || priorBlock || priorAsleep)) {
        logLine(QStringLiteral("youtube %1 %2; MediaRemote first, wake only if it misses")
                    .arg(reason,
                         quiet ? QStringLiteral("bridge quiet %1ms").arg(age)
                               : QStringLiteral("prior ")
                                     + (priorBlock ? QStringLiteral("autoplay-blocked")
                                                   : QStringLiteral("tab-unresponsive"))));
        const bool confirmed = co_await remoteAndConfirm(
            true, expected, initialBaseline, 1.6,
            QStringLiteral("youtube %1 MediaRemote gesture-grade dispatch").arg(reason), run);
        if (run.gone()) {
            co_return;
        }
        if (confirmed) {
            clearTransientLoading(false);
            co_return;
        }
        setStatus(YouTubeModeStatus::tabSuspended);
        if ((bridge = link())) {
            bridge->wakeYouTubeTabRestoringAutoplayCredit();
        }
        co_await host().clock().sleep(seconds(0.7), run.cancel);
        if (run.gone() || run.cancelled()) {
            co_return;
        }
    }
    if (run.cancelled()) {
        co_return;
    }

    qint64 baseline = initialBaseline;
    // Kept outside the loop because the later stages go on using the value left by the last
    // attempt.
    qint64 confirmationBaseline = baseline;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // No retry inside the call, because this loop is the retry and does more between its
        // attempts, such as waking the tab. Two fully silent attempts take about 12 s: 5.0 + 1.0 +
        // 0.15 + 5.0 + 1.0.
        Ack ack = co_await sendAwaitAckWithRetry(command, 5.0, 0.18, false, run);
        if (run.gone()) {
            co_return;
        }
        applyAck(ack);
        // A refused autoplay would be refused again if the command were just repeated. The remote
        // command is tried first, and only if it misses is the tab woken and the command sent once
        // more.
        if (targetPlaying && ack && ack->error && ack->error->contains(QLatin1String("autoplay-blocked"))) {
            setStatus(YouTubeModeStatus::autoplayBlocked);
            const bool recovered = co_await remoteAndConfirm(
                true, expected, baseline, 1.6,
                QStringLiteral("youtube %1 MediaRemote gesture-grade dispatch").arg(reason), run);
            if (run.gone()) {
                co_return;
            }
            if (recovered) {
                setStatus(YouTubeModeStatus::ok);
                clearTransientLoading(false);
                co_return;
            }
            logLine(QStringLiteral("youtube %1 autoplay-blocked; focus-waking tab to restore playback credit")
                        .arg(reason));
            if ((bridge = link())) {
                bridge->wakeYouTubeTabRestoringAutoplayCredit();
            }
            co_await host().clock().sleep(seconds(0.9), run.cancel);
            if (run.gone()) {
                co_return;
            }
            const Ack again = co_await sendAwaitAckWithRetry(command, 5.0, 0.18, false, run);
            if (run.gone()) {
                co_return;
            }
            applyAck(again);
            // Either sign is enough here: a plain ok without a state, or a state that is playing
            // although ok is false. Otherwise control falls through to the ordinary confirmation
            // below.
            if (again && (again->ok || (again->state && again->state->playing))) {
                clearTransientLoading(false);
                co_return;
            }
        }
        bridge = link();
        // Moves the bar up to the newest report known, so that an earlier one cannot confirm the
        // command. With a baseline of 10000, an acknowledged state at 10400 and a tab report at
        // 10350 the result is 10400, and a report stamped 10400 still counts.
        confirmationBaseline = std::max({baseline, ack && ack->state ? ack->state->updatedAtMs : 0,
                                         bridge ? stampOf(bridge->lastState()) : 0});
        if (ack && ack->ok && ack->state && YouTubeURLPolicy::isYouTubeURL(ack->state->url)
            && matchesExpected(ack->state) && ack->state->playing == targetPlaying) {
            clearTransientLoading(false);
            co_return;
        }
        const bool confirmed = co_await waitForPlaybackState(targetPlaying, confirmationBaseline, 1.0, expected, run);
        if (run.gone()) {
            co_return;
        }
        if (confirmed) {
            clearTransientLoading(false);
            co_return;
        }
        if (attempt == 1) {
            logLine(QStringLiteral("youtube %1 retrying command target=%2").arg(reason, target));
            if ((bridge = link())) {
                // Only play needs the wake; a pause that was missed is simply sent again after a
                // state request.
                if (targetPlaying) {
                    bridge->wakeYouTubeTabRestoringAutoplayCredit();
                }
                bridge->requestState();
            }
            co_await host().clock().sleep(seconds(0.15), run.cancel);
            if (run.gone() || run.cancelled()) {
                co_return;
            }
            baseline = confirmationBaseline;
        }
    }
    if (run.cancelled()) {
        co_return;
    }

    if (allowUserFocusWake) {
        const bool early = co_await remoteAndConfirm(
            targetPlaying, expected, confirmationBaseline, 1.6,
            QStringLiteral("youtube %1-early MediaRemote gesture-grade dispatch").arg(reason), run);
        if (run.gone()) {
            co_return;
        }
        if (early) {
            clearTransientLoading(false);
            co_return;
        }
        const std::optional<bool> fresh = co_await freshPlayingState(0.7, run);
        if (run.gone()) {
            co_return;
        }
        // This tests whether there was an answer, not what it said. A tab that reports paused is
        // responsive too, so the command is resent without disturbing the user's focus.
        if (fresh) {
            logLine(QStringLiteral("youtube %1 unconfirmed but tab RESPONSIVE; quiet retry, no focus change").arg(reason));
            const Ack ack = co_await sendAwaitAckWithRetry(command, 5.0, 0.18, true, run);
            if (run.gone()) {
                co_return;
            }
            applyAck(ack);
            const bool confirmed =
                co_await waitForPlaybackState(targetPlaying, confirmationBaseline, 1.4, expected, run);
            if (run.gone()) {
                co_return;
            }
            if ((ack && ack->ok && ack->state && ack->state->playing == targetPlaying) || confirmed) {
                clearTransientLoading(false);
                co_return;
            }
        }
        // Reached both when the tab gave no answer and when the quiet retry failed, as a last
        // attempt before the tab is woken.
        const bool remote = co_await remoteAndConfirm(
            targetPlaying, expected, confirmationBaseline, 1.4,
            QStringLiteral("youtube %1 dispatched via MediaRemote now-playing fallback").arg(reason), run);
        if (run.gone()) {
            co_return;
        }
        if (remote) {
            clearTransientLoading(false);
            co_return;
        }
        if (run.cancelled()) {
            co_return;
        }
        logLine(QStringLiteral("youtube %1 not confirmed and tab unresponsive; waking suspended tab (focus restored "
                               "after)")
                    .arg(reason));
        // The wake comes before the reconnect and the 0.7 s pause, so that the page has time to
        // run again before it is asked for its state and sent the command.
        if ((bridge = link())) {
            bridge->wakeYouTubeTab(false);
            bridge->reconnectExtensionIfNeeded();
        }
        co_await host().clock().sleep(seconds(0.7), run.cancel);
        if (run.gone()) {
            co_return;
        }
        if ((bridge = link())) {
            bridge->requestState();
        }
        const Ack woken = co_await sendAwaitAckWithRetry(command, 5.0, 0.18, true, run);
        if (run.gone()) {
            co_return;
        }
        applyAck(woken);
        const bool confirmed = co_await waitForPlaybackState(targetPlaying, confirmationBaseline, 1.6, expected, run);
        if (run.gone()) {
            co_return;
        }
        if ((woken && woken->ok && woken->state && woken->state->playing == targetPlaying) || confirmed) {
            clearTransientLoading(false);
            co_return;
        }
    }

    logLine(QStringLiteral("youtube %1 state not confirmed target=%2").arg(reason, target));
    co_await waitForEventState(1.0, run);
    if (run.gone()) {
        co_return;
    }
    resyncAfterFailure(targetPlaying);
}

// Makes up to two rounds to get playback going after a navigation, and stops as soon as a report
// no older than 3 s, or failing that the display, says playing. It does nothing if the driver is
// not selected. For the reason "next" the log shows resume-after-next and then
// resume-after-next-retry.
QCoro::Task<void> YouTubeDriver::ensureResumedAfterNavigation(QString reason, Run run)
{
    const auto playing = [this] { return resolvedPlayingState(3000); };
    if (!host().isSelected() || run.cancelled() || playing()) {
        co_return;
    }
    logLine(QStringLiteral("youtube ensure playing after %1 (state=%2)").arg(reason, host().displayState().state));
    for (const QString& suffix : {QString(), QStringLiteral("-retry")}) {
        if (YouTubeBridgeLink* bridge = link()) {
            bridge->requestState();
        }
        co_await host().clock().sleep(Clock::Duration(suffix.isEmpty() ? 220 : 260), run.cancel);
        if (run.gone()) {
            co_return;
        }
        co_await pollState(run.alive);
        if (run.gone()) {
            co_return;
        }
        if (playing()) {
            co_return;
        }
        // The false before run leaves out the last stage of transportAndConfirm, so an automatic
        // resume does not go as far as a toggle's fallback may.
        co_await transportAndConfirm(true, QStringLiteral("resume-after-") + reason + suffix, false, std::nullopt,
                                     false, run);
        if (run.gone() || playing()) {
            co_return;
        }
    }
}

} // namespace larkspin

namespace larkspin {

QCoro::Task<void> YouTubeDriver::seekTask(double target, quint64 generation, qint64 startMs, bool wasPlaying,
                                          std::optional<QString> videoID, std::optional<QString> tabUUID,
                                          std::stop_token alive)
{
    // The one token serves both for the driver's end and for cancellation; a newer seek does not
    // stop this task but is noticed through seekGeneration_.
    const Run run{alive, alive};
    const YouTubeCommand command = YouTubeCommand::withNumber(Kind::seekToTime, target);
    Ack ack = co_await sendAwaitAckWithRetry(command, 0.9, 0.18, false, run);
    if (run.gone()) {
        co_return;
    }
    if (!ack) {
        // A seek goes to an absolute position, so sending it again after silence lands on the same
        // spot even if the first one had worked.
        ack = co_await sendAwaitAckWithRetry(command, 1.2, 0.18, false, run);
        if (run.gone()) {
            co_return;
        }
    }
    applyAck(ack);
    if (!ack) {
        if (YouTubeBridgeLink* bridge = link()) {
            bridge->requestState();
        }
    }
    co_await host().clock().sleep(std::chrono::seconds(2), alive);
    // Only the newest seek, with nothing pressed or played since, on the
    // same video, may nudge the tab.
    const auto current = [&] {
        // Called again after each later wait for a report, since a new seek or another video may
        // come in while the task is suspended. run.gone() stands first so that no member is read
        // once the driver has ended.
        return !run.gone() && wasPlaying && host().isSelected() && seekGeneration_ == generation
            && lastVideoID_ == videoID;
    };
    if (!current()) {
        co_return;
    }
    const std::optional<bool> playing = co_await freshPlayingState(0.6, run);
    // An empty answer is not taken for a pause: the retry needs a fresh report that says not
    // playing.
    if (!playing || *playing || !current()) {
        co_return;
    }
    YouTubeBridgeLink* bridge = link();
    const std::optional<YouTubeTabState> s = bridge ? bridge->lastState() : std::nullopt;
    // Paused after the seek, though nobody paused it and the video did not
    // just end.
    const bool stalled = s && s->uuid == tabUUID && s->updatedAtMs >= startMs && s->lastUserPauseAtMs
        && *s->lastUserPauseAtMs < startMs && !s->isAdPlaying && s->duration > 0
        && s->currentTime < s->duration - 0.5;
    if (!stalled) {
        co_return;
    }
    logLine(QStringLiteral("post-seek verify: paused without user pause; one play retry"));
    const Ack played = co_await sendAwaitAckWithRetry(YouTubeCommand::of(Kind::playWithoutFocus), 1.5, 0.18, false,
                                                      run);
    if (run.gone()) {
        co_return;
    }
    applyAck(played);
    // A single play is sent and its outcome is not pursued further; a block is only recorded in
    // the status. An acknowledgement without an error compares unequal here.
    if (played && played->error == QStringLiteral("autoplay-blocked")) {
        setStatus(YouTubeModeStatus::autoplayBlocked);
    }
}

} // namespace larkspin
