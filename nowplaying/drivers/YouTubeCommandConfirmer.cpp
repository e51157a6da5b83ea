/*
 * Sends play, pause and toggle commands to a YouTube tab and finds out whether they took effect:
 * from the ack, from tab reports measured against a baseline stamp, and with the system's remote
 * command as a second road. The transport method is the main ladder of attempts; the toggle falls
 * back to it and the resume after navigation runs it up to twice. Methods that await take a Run,
 * and after a co_await no member is touched until run.gone() has been checked, while
 * run.cancelled() cuts the effort short. The controller and bridge are fetched again after pauses,
 * since either can be null by then.
 */
#include "nowplaying/drivers/YouTubeCommandConfirmer.h"

#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/DriverDisplay.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/drivers/YouTubeConnection.h"
#include "nowplaying/drivers/YouTubeTabStateResolver.h"
#include "nowplaying/drivers/YouTubeTransitionDisplay.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

#ifndef LARKSPIN_YOUTUBE_SITE_DOMAIN
// A build can define the domain beforehand. It has to be a macro with a string literal, because
// QStringLiteral accepts nothing else.
#define LARKSPIN_YOUTUBE_SITE_DOMAIN "youtube.com"
#endif

namespace Policy = YouTubeActionPolicy;
using Kind = YouTubeCommand::Kind;
using namespace YouTubeDriverDetail;

YouTubeCommandConfirmer::YouTubeCommandConfirmer(YouTubeConnection& connection, YouTubeTabStateResolver& resolver,
                                                 YouTubeTransitionDisplay& display, Hooks hooks)
    : c_(connection)
    , resolver_(resolver)
    , display_(display)
    , hooks_(std::move(hooks))
{
}

// Returns the ack, good or bad, or none when the tab stayed silent. Only silence leads to a second
// sending; an ack that carries an error goes straight back to the caller. With a timeout of 5 s, a
// delay of 0.18 s and retry on, the call can take a little over 10 s.
QCoro::Task<Ack> YouTubeCommandConfirmer::sendAwaitAckWithRetry(YouTubeCommand command, double timeout,
                                                                double retryDelay, bool retry, Run run)
{
    YouTubeController* c = c_.controller();
    if (!c) {
        co_return std::nullopt;
    }
    const QString text = YouTubeCommandPolicy::text(command);
    resolver_.commandSent();
    Ack ack = co_await c->sendAwaitAck(command, seconds(timeout));
    if (run.gone() || ack) {
        co_return ack;
    }
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        co_return std::nullopt;
    }
    // Without a retry the mode status is left as it is: one missed ack does not show that the
    // connection is down. Only the path with a second miss judges that.
    if (!retry) {
        bridge->clearTargetUUIDHint(QStringLiteral("ack-timeout-%1-no-retry").arg(text));
        bridge->requestState();
        c_.log(QStringLiteral("youtube command ack timeout cmd=%1 (no retry)").arg(text));
        bridge->dumpRecentEvents(QStringLiteral("ack-timeout-no-retry-") + text);
        co_return std::nullopt;
    }
    bridge->clearTargetUUIDHint(QStringLiteral("ack-timeout-%1-retry").arg(text));
    bridge->requestState();
    // A cancelled pause still sends the retry: the slot's owner decides.
    co_await c_.clock().sleep(seconds(std::max(retryDelay, 0.05)), run.cancel);
    if (run.gone() || !(c = c_.controller())) {
        co_return std::nullopt;
    }
    resolver_.commandSent();
    ack = co_await c->sendAwaitAck(command, seconds(timeout));
    if (run.gone() || ack || !(bridge = c_.link())) {
        co_return ack;
    }
    const auto status = bridge->status();
    const bool alive = c_.hasRecentTabState(12000) || status.connected || status.ready;
    // A live bridge only lifts notConnected. A more specific status, such as autoplayBlocked or
    // tabSuspended, stays in place.
    if (alive && c_.status() == YouTubeModeStatus::notConnected) {
        c_.setStatus(YouTubeModeStatus::ok);
    } else if (!alive) {
        c_.setStatus(YouTubeModeStatus::notConnected);
    }
    bridge->reconnectExtensionIfNeeded();
    bridge->requestState();
    c_.log(QStringLiteral("youtube command ack timeout cmd=") + text);
    bridge->dumpRecentEvents(QStringLiteral("ack-timeout-") + text);
    co_return std::nullopt;
}

// No ack means no answer, so a message already on display stays. A good ack clears it, and a
// failure replaces it only when it carries an error text.
void YouTubeCommandConfirmer::applyAck(const Ack& ack)
{
    if (!ack) {
        return;
    }
    if (ack->ok) {
        display_.clearControlMessage();
        return;
    }
    if (ack->error && !ack->error->isEmpty()) {
        c_.log(QStringLiteral("youtube command ack failed id=%1 error=%2").arg(ack->commandId, *ack->error));
        display_.showControlMessage(Policy::messageForCommandError(*ack->error, c_.chromiumStandsIn(),
                                                                   QStringLiteral(LARKSPIN_YOUTUBE_SITE_DOMAIN)));
    }
}

// Sleeps for at most the given time, but wakes early when the tab reports a new state or the run
// is cancelled. The waiting loops use it to poll at a slow pace and still react to a report at
// once.
QCoro::Task<void> YouTubeCommandConfirmer::pauseForReport(Clock::Duration most, Run run)
{
    // Owned by the signal's handler as well: a report resumes this
    // coroutine from inside the handler, which may end its frame.
    auto wake = std::make_shared<std::stop_source>();
    // If the run is already cancelled, the callback runs right here in the constructor, and the
    // sleep below starts with a stopped token.
    std::stop_callback onCancel(run.cancel, [wake] { wake->request_stop(); });
    QMetaObject::Connection report;
    if (YouTubeBridgeLink* bridge = c_.link()) {
        report = QObject::connect(bridge, &YouTubeBridgeLink::lastStateChanged, [wake] { wake->request_stop(); });
    }
    co_await c_.clock().sleep(most, wake->get_token());
    // The loops call this again and again, so each connection is removed or they would pile up on
    // the bridge. Without a bridge the handle is empty and disconnect merely returns false.
    QObject::disconnect(report);
}

// Asks the tab for a report and returns its playing flag, or none when nothing new arrives in
// time. An answer of false still proves that the page responds, which is what transportAndConfirm
// wants to know.
QCoro::Task<std::optional<bool>> YouTubeCommandConfirmer::freshPlayingState(double timeout, Run run)
{
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        co_return std::nullopt;
    }
    const auto playback = bridge->playbackState();
    // The newer of the two stamps counts, and a report must be later than it. With stamps 1000 and
    // 1200 the baseline is 1200, so a report of 1200 is old news and one of 1201 is an answer.
    const qint64 baseline = std::max({qint64(0), playback ? playback->updatedAtMs : 0, stampOf(bridge->lastState())});
    bridge->requestState();
    const qint64 deadline = c_.clock().nowMs() + static_cast<qint64>(timeout * 1000);
    while (c_.clock().nowMs() < deadline && !run.cancelled()) {
        if (!(bridge = c_.link())) {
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

// Polls until the shown song differs from the one before the action and returns true only then. A
// rewind, the time limit or a cancelled run ends the wait with false. A caller that has already
// acted passes the earlier song as the baseline, since the display may have moved on by now.
QCoro::Task<bool> YouTubeCommandConfirmer::refreshAfterControlAction(double trackChangeTimeout,
                                                                     std::optional<double> rewindWindow, Run run,
                                                                     std::optional<Policy::SongKeys> baseline)
{
    const Policy::SongKeys before = baseline.value_or(Policy::songKeys(c_.host().displayState()));
    const qint64 start = c_.clock().nowMs();
    if (YouTubeBridgeLink* bridge = c_.link()) {
        bridge->requestState();
    }
    co_await resolver_.pollState(run.alive);
    if (run.gone()) {
        co_return false;
    }
    // The wait is at least 0.8 s, so a timeout of 0.3 gives 800 ms. It counts from before the
    // first poll, whose duration is therefore included.
    const qint64 limitMs = static_cast<qint64>(std::max(trackChangeTimeout, 0.8) * 1000);
    bool result = false;
    for (;;) {
        if (c_.clock().nowMs() - start >= limitMs || run.cancelled()) {
            break;
        }
        const Policy::SongKeys now = Policy::songKeys(c_.host().displayState());
        if (Policy::songChanged(before, now)) {
            result = true;
            break;
        }
        const double elapsed = static_cast<double>(c_.clock().nowMs() - start) / 1000.0;
        // When the same song starts over there is no new one to wait for, so the loop ends early
        // and the result stays false.
        if (rewindWindow && Policy::rewound(before, now, elapsed, *rewindWindow)) {
            break;
        }
        co_await c_.clock().sleep(Clock::Duration(250), run.cancel);
        if (run.gone()) {
            co_return false;
        }
        if (YouTubeBridgeLink* bridge = c_.link()) {
            bridge->requestState();
        }
        co_await resolver_.pollState(run.alive);
        if (run.gone()) {
            co_return false;
        }
    }
    // Settle the transition on what the tab said last.
    const std::optional<YouTubeTabState> last = c_.link() ? c_.link()->lastState() : std::nullopt;
    if (last) {
        display_.updateTrackTransition(*last);
    } else {
        display_.maybeHandleTransitionTimeout();
    }
    // A transition still in progress keeps its loading display.
    if (!display_.inTransition()) {
        display_.clearTransientLoading(false);
    }
    co_return result;
}

// ---------------------------------------------------------------- confirmation

QCoro::Task<void> YouTubeCommandConfirmer::toggleAndConfirm(bool targetPlaying, QString reason, bool showLoading,
                                                            Run run)
{
    if (showLoading) {
        display_.showPending();
    }
    YouTubeBridgeLink* bridge = c_.link();
    // Taken before the command is sent, so that a report arriving while the ack is awaited can
    // still confirm the toggle.
    const qint64 baseline = bridge ? stampOf(bridge->lastState()) : 0;
    // No retry here: if only the ack was lost, a second toggle would undo the first.
    const Ack ack = co_await sendAwaitAckWithRetry(YouTubeCommand::of(Kind::toggle), 2.6, 0.18, false, run);
    if (run.gone()) {
        co_return;
    }
    applyAck(ack);
    // An ok alone does not prove the target was reached, so the ack must also carry a YouTube
    // state with the wanted playing flag.
    if (ack && ack->ok && ack->state && YouTubeURLPolicy::isYouTubeURL(ack->state->url)
        && ack->state->playing == targetPlaying) {
        display_.clearTransientLoading(false);
        co_return;
    }
    const bool confirmed = co_await waitForPlaybackState(targetPlaying, baseline, 1.1, std::nullopt, run);
    if (run.gone()) {
        co_return;
    }
    if (confirmed) {
        display_.clearTransientLoading(false);
        co_return;
    }
    if (run.cancelled()) {
        co_return;
    }
    // From here the target is named outright as play or pause. Unlike another toggle, this does no
    // harm if the page has reached the state in the meantime.
    c_.log(QStringLiteral("youtube %1 page-local toggle not confirmed; enforcing target=%2")
               .arg(reason, word(targetPlaying)));
    co_await transportAndConfirm(targetPlaying, reason + QStringLiteral("-fallback"), false, std::nullopt, true, run);
}

// Returns true once the tab reports the wanted state for the expected video, from either the
// playback report or the full tab state. A stamp equal to the baseline counts, unlike in
// freshPlayingState, because transportAndConfirm may take the baseline from the very report that
// holds the proof.
QCoro::Task<bool> YouTubeCommandConfirmer::waitForPlaybackState(bool targetPlaying, qint64 baselineMs, double timeout,
                                                                std::optional<QString> expectedVideoID, Run run)
{
    const std::optional<QString> expected = normalizedVideo(expectedVideoID);
    // Never less than 0.4 s: a timeout of 0.1 becomes 400 ms.
    const qint64 deadline = c_.clock().nowMs() + static_cast<qint64>(std::max(timeout, 0.4) * 1000);
    qint64 lastRequest = 0;
    while (c_.clock().nowMs() < deadline) {
        if (run.cancelled()) {
            co_return false;
        }
        YouTubeBridgeLink* bridge = c_.link();
        if (!bridge) {
            co_return false;
        }
        const std::optional<YouTubeTabState> s = bridge->lastState();
        const bool matches = YouTubeURLPolicy::youtubeStateMatchesExpectedVideo(s, expected);
        if (const auto p = bridge->playbackState();
            p && p->updatedAtMs >= baselineMs && matches && p->isPlaying == targetPlaying) {
            // The playback report confirms on its own, but the display is fed from the tab state
            // and only when that belongs to a YouTube page.
            if (s && YouTubeURLPolicy::isYouTubeURL(s->url)) {
                resolver_.applyLiveUpdate(*s);
            }
            co_return true;
        }
        if (s && YouTubeURLPolicy::isYouTubeURL(s->url) && s->updatedAtMs >= baselineMs && matches
            && s->playing == targetPlaying) {
            resolver_.applyLiveUpdate(*s);
            co_return true;
        }
        const qint64 now = c_.clock().nowMs();
        // The first pass asks at once, since lastRequest starts at 0. With pauses of 90 ms the
        // next request falls in the pass at about 270 ms, not in those at 90 or 180.
        if (now - lastRequest > 250) {
            bridge->requestState();
            lastRequest = now;
        }
        co_await pauseForReport(Clock::Duration(90), run);
        if (run.gone()) {
            co_return false;
        }
    }
    // This last poll brings the display up to date; the result stays false.
    co_await resolver_.pollState(run.alive);
    co_return false;
}

// Waits for a newer report of whatever content, playing or paused, and then ends the loading
// display. It confirms no target.
QCoro::Task<void> YouTubeCommandConfirmer::waitForEventState(double timeout, Run run)
{
    YouTubeBridgeLink* bridge = c_.link();
    const qint64 baseline = bridge ? stampOf(bridge->lastState()) : 0;
    const qint64 deadline = c_.clock().nowMs() + static_cast<qint64>(std::max(timeout, 0.35) * 1000);
    // A cancelled run ends the wait at once: its sleeps would no longer
    // pause, and the loop would spin until the deadline.
    while (c_.clock().nowMs() < deadline && !run.cancelled()) {
        bridge = c_.link();
        if (bridge && stampOf(bridge->lastState()) > baseline) {
            display_.clearTransientLoading(false);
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
    // No report came, so one is requested and given 220 ms before the poll. The loading display is
    // then cleared either way, so it cannot stay on for a silent tab.
    if ((bridge = c_.link())) {
        bridge->requestState();
    }
    co_await c_.clock().sleep(Clock::Duration(220), run.cancel);
    if (run.gone()) {
        co_return;
    }
    co_await resolver_.pollState(run.alive);
    if (run.gone()) {
        co_return;
    }
    display_.clearTransientLoading(false);
}

bool YouTubeCommandConfirmer::remoteGateOpen() const
{
    const bool available =
        hooks_.remoteCommandAvailable ? hooks_.remoteCommandAvailable() : MediaRemoteFallback::isAvailable();
    // The default dispatch goes to Safari, so the gate is closed while a Chromium browser stands
    // in.
    return available && c_.link() && !c_.chromiumStandsIn();
}

// The title that goes along with the remote command. The tab's own title comes first, provided it
// belongs to the expected video; otherwise the track on display is used, and none when that is
// empty.
std::optional<QString> YouTubeCommandConfirmer::remoteExpectedTitle(const std::optional<QString>& expectedVideoID) const
{
    const std::optional<QString> expected = normalizedVideo(expectedVideoID);
    YouTubeBridgeLink* bridge = c_.link();
    if (const std::optional<YouTubeTabState> s = bridge ? bridge->lastState() : std::nullopt) {
        const bool sameVideo = !expected || (s->videoID && s->videoID->toLower() == *expected);
        const QString title = s->title.trimmed();
        // A bare "YouTube" is the name of the site and not of a video, so it does not serve as a
        // title.
        if (sameVideo && !title.isEmpty() && title != QLatin1String("YouTube")) {
            return title;
        }
    }
    const QString shown = c_.host().displayState().track.trimmed();
    return shown.isEmpty() ? std::nullopt : std::optional(shown);
}

QCoro::Task<bool> YouTubeCommandConfirmer::remoteDispatch(bool play, std::optional<QString> expectedVideoID, Run run)
{
    const auto command = play ? MediaRemoteFallback::Command::play : MediaRemoteFallback::Command::pause;
    const std::optional<QString> title = remoteExpectedTitle(expectedVideoID);
    const bool sent = hooks_.sendRemoteCommand ? co_await hooks_.sendRemoteCommand(command, title, 1.6)
                                               : co_await MediaRemoteFallback::sendToSafari(
                                                     command, title, 1.6,
                                                     MediaRemoteFallback::installedAdapter(c_.clock()));
    co_return !run.gone() && sent;
}

// A dispatched command is not yet a success: only a matching report from the tab makes this true.
// False covers a closed gate, a failed dispatch, a missing confirmation and a run that is gone, so
// callers check run.gone() before they read the result.
QCoro::Task<bool> YouTubeCommandConfirmer::remoteAndConfirm(bool play, std::optional<QString> expectedVideoID,
                                                            qint64 baselineMs, double wait, QString line, Run run)
{
    if (!remoteGateOpen()) {
        co_return false;
    }
    const bool sent = co_await remoteDispatch(play, expectedVideoID, run);
    if (run.gone() || !sent) {
        co_return false;
    }
    c_.log(line);
    if (YouTubeBridgeLink* bridge = c_.link()) {
        bridge->requestState();
    }
    const bool confirmed = co_await waitForPlaybackState(play, baselineMs, wait, expectedVideoID, run);
    co_return !run.gone() && confirmed;
}

void YouTubeCommandConfirmer::resyncAfterFailure(bool targetPlaying)
{
    YouTubeBridgeLink* bridge = c_.link();
    // The policy weighs the shown state, the missed target and the tab's last report. Without a
    // verdict the display is left alone.
    const std::optional<QString> state = Policy::resyncState(
        c_.host().displayState().state, targetPlaying, bridge ? bridge->lastState() : std::nullopt, c_.clock().nowMs());
    if (!state) {
        return;
    }
    PlayerState shown = c_.host().displayState();
    shown.state = *state;
    shown.updated = c_.clock().nowMs();
    c_.display().show(shown);
    c_.log(QStringLiteral("youtube resync after unconfirmed command state=") + *state);
}

QCoro::Task<void> YouTubeCommandConfirmer::transportAndConfirm(bool targetPlaying, QString reason, bool showLoading,
                                                               std::optional<QString> expectedVideoID,
                                                               bool allowUserFocusWake, Run run)
{
    // Climbs from the mildest means to the strongest and stops at the first confirmation. A play
    // to a quiet or blocked page begins with the remote command, two rounds of the normal command
    // follow, and a last stage may wake the tab. allowUserFocusWake guards only that last stage;
    // the wakes before it belong to play and happen regardless.
    const YouTubeCommand command = YouTubeCommand::of(targetPlaying ? Kind::playWithoutFocus : Kind::pause);
    const QString target = word(targetPlaying);
    const std::optional<QString> expected = normalizedVideo(expectedVideoID);
    const auto matchesExpected = [&](const std::optional<YouTubeTabState>& s) {
        return YouTubeURLPolicy::youtubeStateMatchesExpectedVideo(s, expected);
    };
    if (showLoading) {
        display_.showPending();
    }
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        co_return;
    }
    const qint64 initialBaseline = stampOf(bridge->lastState());
    const qint64 age = c_.clock().nowMs() - initialBaseline;
    const auto status = bridge->status();
    // Quiet means that the last report is more than 8000 ms old, or that the bridge is neither
    // ready nor connected. A report 5000 ms old over a connected bridge is not quiet, even when
    // ready is false.
    const bool quiet = age > 8000 || (!status.ready && !status.connected);
    const QString lastError = status.lastError.value_or(QString());
    // An error left by an earlier command hints that a plain play would fail the same way, so the
    // remote command is tried first.
    const bool priorBlock = lastError.contains(QLatin1String("autoplay-blocked"));
    const bool priorAsleep = lastError.contains(QLatin1String("tab-unresponsive"));

    // A quiet or blocked page is reached first through the system's own
    // remote command, which counts as a user gesture; else a wake.
    if (targetPlaying && (quiet || priorBlock || priorAsleep)) {
        c_.log(
            QStringLiteral("youtube %1 %2; MediaRemote first, wake only if it misses")
                .arg(reason,
                     quiet ? QStringLiteral("bridge quiet %1ms").arg(age)
                           : QStringLiteral("prior ")
                             + (priorBlock ? QStringLiteral("autoplay-blocked") : QStringLiteral("tab-unresponsive"))));
        const bool confirmed =
            co_await remoteAndConfirm(true, expected, initialBaseline, 1.6,
                                      QStringLiteral("youtube %1 MediaRemote gesture-grade dispatch").arg(reason), run);
        if (run.gone()) {
            co_return;
        }
        if (confirmed) {
            display_.clearTransientLoading(false);
            co_return;
        }
        c_.setStatus(YouTubeModeStatus::tabSuspended);
        if ((bridge = c_.link())) {
            bridge->wakeYouTubeTabRestoringAutoplayCredit();
        }
        // The woken tab gets 0.7 s before the first command is sent to it.
        co_await c_.clock().sleep(seconds(0.7), run.cancel);
        if (run.gone() || run.cancelled()) {
            co_return;
        }
    }
    if (run.cancelled()) {
        co_return;
    }

    qint64 baseline = initialBaseline;
    qint64 confirmationBaseline = baseline;
    // The loop is itself the retry, so each sending is made without one. Play and pause name their
    // end state and can be repeated without undoing anything.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        Ack ack = co_await sendAwaitAckWithRetry(command, 5.0, 0.18, false, run);
        if (run.gone()) {
            co_return;
        }
        applyAck(ack);
        if (targetPlaying && ack && ack->error && ack->error->contains(QLatin1String("autoplay-blocked"))) {
            c_.setStatus(YouTubeModeStatus::autoplayBlocked);
            const bool recovered = co_await remoteAndConfirm(
                true, expected, baseline, 1.6,
                QStringLiteral("youtube %1 MediaRemote gesture-grade dispatch").arg(reason), run);
            if (run.gone()) {
                co_return;
            }
            // The block was put into the status just above, so a recovery has to set it back to
            // ok.
            if (recovered) {
                c_.setStatus(YouTubeModeStatus::ok);
                display_.clearTransientLoading(false);
                co_return;
            }
            c_.log(
                QStringLiteral("youtube %1 autoplay-blocked; focus-waking tab to restore playback credit").arg(reason));
            if ((bridge = c_.link())) {
                bridge->wakeYouTubeTabRestoringAutoplayCredit();
            }
            co_await c_.clock().sleep(seconds(0.9), run.cancel);
            if (run.gone()) {
                co_return;
            }
            const Ack again = co_await sendAwaitAckWithRetry(command, 5.0, 0.18, false, run);
            if (run.gone()) {
                co_return;
            }
            applyAck(again);
            // After the wake an ok is enough, and so is a state that plays even if the ack is not
            // ok. Otherwise the normal confirmation below still gets its chance.
            if (again && (again->ok || (again->state && again->state->playing))) {
                display_.clearTransientLoading(false);
                co_return;
            }
        }
        bridge = c_.link();
        // The baseline rises to the newest stamp known. With 1000 before, 1500 in the ack and 1400
        // in the last report it becomes 1500, so the report of 1400 can no longer confirm this
        // command.
        confirmationBaseline = std::max(
            {baseline, ack && ack->state ? ack->state->updatedAtMs : 0, bridge ? stampOf(bridge->lastState()) : 0});
        if (ack && ack->ok && ack->state && YouTubeURLPolicy::isYouTubeURL(ack->state->url)
            && matchesExpected(ack->state) && ack->state->playing == targetPlaying) {
            display_.clearTransientLoading(false);
            co_return;
        }
        const bool confirmed = co_await waitForPlaybackState(targetPlaying, confirmationBaseline, 1.0, expected, run);
        if (run.gone()) {
            co_return;
        }
        if (confirmed) {
            display_.clearTransientLoading(false);
            co_return;
        }
        if (attempt == 1) {
            c_.log(QStringLiteral("youtube %1 retrying command target=%2").arg(reason, target));
            if ((bridge = c_.link())) {
                // Only play depends on the page's autoplay credit, so a pause is repeated without
                // waking the tab.
                if (targetPlaying) {
                    bridge->wakeYouTubeTabRestoringAutoplayCredit();
                }
                bridge->requestState();
            }
            co_await c_.clock().sleep(seconds(0.15), run.cancel);
            if (run.gone() || run.cancelled()) {
                co_return;
            }
            baseline = confirmationBaseline;
        }
    }
    if (run.cancelled()) {
        co_return;
    }

    // Both rounds have failed. The steps that leave the focus alone come first, and the tab is
    // woken only when they bring nothing.
    if (allowUserFocusWake) {
        const bool early = co_await remoteAndConfirm(
            targetPlaying, expected, confirmationBaseline, 1.6,
            QStringLiteral("youtube %1-early MediaRemote gesture-grade dispatch").arg(reason), run);
        if (run.gone()) {
            co_return;
        }
        if (early) {
            display_.clearTransientLoading(false);
            co_return;
        }
        const std::optional<bool> fresh = co_await freshPlayingState(0.7, run);
        if (run.gone()) {
            co_return;
        }
        // The answer's value does not matter: a tab that reports at all is awake, so the command
        // is repeated quietly, this time with a retry of its own.
        if (fresh) {
            c_.log(
                QStringLiteral("youtube %1 unconfirmed but tab RESPONSIVE; quiet retry, no focus change").arg(reason));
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
                display_.clearTransientLoading(false);
                co_return;
            }
        }
        const bool remote = co_await remoteAndConfirm(
            targetPlaying, expected, confirmationBaseline, 1.4,
            QStringLiteral("youtube %1 dispatched via MediaRemote now-playing fallback").arg(reason), run);
        if (run.gone()) {
            co_return;
        }
        if (remote) {
            display_.clearTransientLoading(false);
            co_return;
        }
        if (run.cancelled()) {
            co_return;
        }
        c_.log(QStringLiteral("youtube %1 not confirmed and tab unresponsive; waking suspended tab (focus restored "
                              "after)")
                   .arg(reason));
        if ((bridge = c_.link())) {
            bridge->wakeYouTubeTab(false);
            bridge->reconnectExtensionIfNeeded();
        }
        co_await c_.clock().sleep(seconds(0.7), run.cancel);
        if (run.gone()) {
            co_return;
        }
        // A fresh report is requested before the command goes out again, so the confirmation need
        // not rely on what the tab said while it was asleep.
        if ((bridge = c_.link())) {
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
            display_.clearTransientLoading(false);
            co_return;
        }
    }

    c_.log(QStringLiteral("youtube %1 state not confirmed target=%2").arg(reason, target));
    // One more second for a late report, so that the resync judges the latest state the tab has
    // given.
    co_await waitForEventState(1.0, run);
    if (run.gone()) {
        co_return;
    }
    resyncAfterFailure(targetPlaying);
}

QCoro::Task<void> YouTubeCommandConfirmer::ensureResumedAfterNavigation(QString reason, Run run)
{
    const auto playing = [this] { return c_.resolvedPlayingState(3000); };
    // Nothing is sent when the source is no longer selected or the video already plays.
    if (!c_.host().isSelected() || run.cancelled() || playing()) {
        co_return;
    }
    c_.log(QStringLiteral("youtube ensure playing after %1 (state=%2)").arg(reason, c_.host().displayState().state));
    // Two rounds, told apart by the suffix: the first pauses 220 ms, the second 260 ms. With the
    // reason "next" they are logged as resume-after-next and resume-after-next-retry.
    for (const QString& suffix : {QString(), QStringLiteral("-retry")}) {
        if (YouTubeBridgeLink* bridge = c_.link()) {
            bridge->requestState();
        }
        co_await c_.clock().sleep(Clock::Duration(suffix.isEmpty() ? 220 : 260), run.cancel);
        if (run.gone()) {
            co_return;
        }
        co_await resolver_.pollState(run.alive);
        if (run.gone()) {
            co_return;
        }
        // The page often resumes by itself after the navigation, so the state is checked again
        // before a command is sent.
        if (playing()) {
            co_return;
        }
        // The last argument keeps this resume out of the final stage with its tab wake.
        co_await transportAndConfirm(true, QStringLiteral("resume-after-") + reason + suffix, false, std::nullopt,
                                     false, run);
        // gone() has to come first, because playing() reads members through this.
        if (run.gone() || playing()) {
            co_return;
        }
    }
}

} // namespace larkspin
