// The YouTube command path: a button's action admitted into the one command
// slot, run through the decision table, and recovered when the tab sleeps or
// is gone. Sending and confirming are in YouTubeDriver_Confirm.cpp.
#include "nowplaying/drivers/YouTubeDriver.h"

#include "core/Normalizer.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/drivers/YouTubeDriver_Private.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

namespace Policy = YouTubeActionPolicy;
using Kind = YouTubeCommand::Kind;
using namespace YouTubeDriverDetail;

// Asks the hook on each call and keeps no pointer, so a controller that appears after launch is
// found by the next action.
YouTubeController* YouTubeDriver::controller() const
{
    return hooks_.controller ? hooks_.controller() : nullptr;
}

// Empty whenever there is no controller, so callers need to test just this one pointer.
YouTubeBridgeLink* YouTubeDriver::link() const
{
    YouTubeController* c = controller();
    return c ? &c->bridge() : nullptr;
}

void YouTubeDriver::logLine(const QString& line)
{
    host().log(line, QLatin1String(kCategory));
}

// Tells the host only about a real change, so the command path may set the same status again at
// each step.
void YouTubeDriver::setStatus(YouTubeModeStatus status)
{
    if (status_ != status) {
        status_ = status;
        host().statusInputsChanged();
    }
}

// ---------------------------------------------------------------- intake

void YouTubeDriver::handle(PlayerAction action)
{
    ++seekGeneration_;
    const QString name = toString(action);
    // The playlist queue has the first say on previous and next, ahead of the bridge check: a
    // press it serves needs no tab and leaves the command slot alone.
    if (Policy::isNavigation(action) && queueTransportHandler_ && queueTransportHandler_(action)) {
        logLine(QStringLiteral("youtube action=%1 handled by playlist queue").arg(name));
        return;
    }
    if (!controller()) {
        // The bridge starts a moment after launch; until then no tab can be
        // reached.
        logLine(QStringLiteral("youtube action=%1 dropped (bridge not started)").arg(name));
        setStatus(YouTubeModeStatus::notConnected);
        return;
    }
    followTabStates();
    // Must come before the intake decision, which reads the slot: a stale command still holding it
    // would have this press queued or dropped.
    resetStaleActionIfNeeded(action);
    switch (Policy::intake(inFlight_, current_, queued_, action)) {
    case Policy::Intake::start:
        startCommand(action);
        return;
    case Policy::Intake::coalesce:
        queued_ = action;
        logLine(QStringLiteral("youtube action=%1 queued (transport coalesced while in-flight)").arg(name));
        return;
    case Policy::Intake::drop:
        logLine(QStringLiteral("youtube action=%1 dropped (duplicate while in-flight)").arg(name));
        return;
    case Policy::Intake::queue:
        // One action waits at most: a newer one takes the place of the one already waiting.
        queued_ = action;
        logLine(QStringLiteral("youtube action=%1 queued (in-flight)").arg(name));
        return;
    }
}

// Lets a command go that has held the slot too long. The new press is not run here; it passes
// through the intake afterwards and finds the slot free.
void YouTubeDriver::resetStaleActionIfNeeded(PlayerAction incoming)
{
    const qint64 now = host().clock().nowMs();
    if (!Policy::isStale(inFlight_, startedAtMs_, now)) {
        return;
    }
    // Name and running time are read first, since clearing the slot resets both.
    const QString running = current_ ? toString(*current_) : QStringLiteral("unknown");
    const qint64 elapsed = now - startedAtMs_;
    clearCommandSlot();
    clearTransientLoading(false);
    logLine(QStringLiteral("youtube stale in-flight reset action=%1 elapsed=%2s incoming=%3")
                .arg(running)
                .arg(static_cast<double>(elapsed) / 1000.0, 0, 'f', 2)
                .arg(toString(incoming)));
}

// Frees the slot, the waiting action and the navigation lock together, so that a new previous or
// next is not refused because of the abandoned one. The per-action locks and throttle times stay
// as they are.
void YouTubeDriver::clearCommandSlot()
{
    // The slot is cleared before the stop: a stop resumes the old command's
    // waits at once, and its end must find nothing of its own to free.
    ++generation_;
    inFlight_ = false;
    current_.reset();
    queued_.reset();
    startedAtMs_ = 0;
    navigationToken_.reset();
    navigationStartedAtMs_ = 0;
    navigationRelease_.cancel();
    if (const std::shared_ptr<std::stop_source> stop = std::exchange(commandStop_, nullptr)) {
        stop->request_stop();
    }
}

// Takes the slot and starts the command's task. The generation marks this run: a task that ends
// later may free the slot only while its number is still the newest.
void YouTubeDriver::startCommand(PlayerAction action)
{
    inFlight_ = true;
    startedAtMs_ = host().clock().nowMs();
    current_ = action;
    const quint64 generation = ++generation_;
    auto stop = std::make_shared<std::stop_source>();
    commandStop_ = stop;
    host().showOptimisticTransportState(action);
    // Reports taken before this press may not take its prediction back.
    if (action == PlayerAction::toggle || action == PlayerAction::resume) {
        // The display is read back after the prediction was shown, so the remembered side is the
        // predicted one, together with the time of the press.
        optimistic_ = {host().displayState().state == QLatin1String("playing"), host().clock().nowMs()};
    }
    host().run([this, action, generation, stop](std::stop_token alive) {
        return commandTask(action, generation, stop, std::move(alive));
    });
}

QCoro::Task<void> YouTubeDriver::commandTask(PlayerAction action, quint64 generation,
                                             std::shared_ptr<std::stop_source> stop, std::stop_token alive)
{
    // The coordinator going away cancels the command as well.
    std::stop_callback relay(alive, [stop] { stop->request_stop(); });
    co_await execute(action, Run{alive, stop->get_token()});
    // Once the coordinator is gone the driver may not be touched, so the slot is left as it is.
    if (alive.stop_requested()) {
        co_return;
    }
    finishCommand(generation);
}

void YouTubeDriver::finishCommand(quint64 generation)
{
    // A command let go as stale ends after a newer one took the slot: the
    // slot and the waiting action are the newer one's.
    if (generation != generation_ || !inFlight_) {
        return;
    }
    inFlight_ = false;
    startedAtMs_ = 0;
    current_.reset();
    commandStop_.reset();
    // The slot is already free here, so the waiting action is admitted like a fresh press, with
    // the playlist queue and the bridge check asked again. It is taken out first, so it cannot run
    // twice.
    if (const std::optional<PlayerAction> next = std::exchange(queued_, std::nullopt)) {
        handle(*next);
    }
}

// Returns the lock's token, or nothing for two different reasons: the action is no navigation, or
// another navigation holds the lock. The caller tells them apart by the action. A lock held longer
// than the maximum is taken over.
std::optional<quint64> YouTubeDriver::beginNavigationLock(PlayerAction action)
{
    if (!Policy::isNavigation(action)) {
        return std::nullopt;
    }
    const qint64 now = host().clock().nowMs();
    if (navigationToken_) {
        if (now - navigationStartedAtMs_ <= Policy::kNavigationMaxLockMs) {
            return std::nullopt;
        }
        navigationToken_.reset();
    }
    // A delayed release may still be pending from the earlier navigation; it has no business with
    // the new lock.
    navigationRelease_.cancel();
    navigationToken_ = ++nextNavigationToken_;
    navigationStartedAtMs_ = now;
    return navigationToken_;
}

// Gives the lock back, but not before its minimum time unless told to do so at once. With a lock
// begun at 1'000 and a minimum of, say, 300 ms, a finish at 1'100 leaves 200 ms and the lock opens
// at 1'300. A token that no longer holds the lock changes nothing.
void YouTubeDriver::finishNavigationLock(quint64 token, bool immediate)
{
    if (navigationToken_ != token) {
        return;
    }
    const qint64 remaining = navigationStartedAtMs_ + Policy::kNavigationMinLockMs - host().clock().nowMs();
    if (immediate || remaining <= 0) {
        navigationToken_.reset();
        navigationStartedAtMs_ = 0;
        return;
    }
    navigationRelease_ = host().clock().after(Clock::Duration(remaining), [this, token] {
        // Compared again when the timer fires, so a late release cannot open a newer navigation's
        // lock.
        if (navigationToken_ == token) {
            navigationToken_.reset();
            navigationStartedAtMs_ = 0;
        }
    });
}

// Tests and takes the lock in one step. Nothing releases it early: it runs out by time, and a
// refused press does not lengthen it. At the very millisecond of its end the action passes again.
bool YouTubeDriver::acquireActionLock(PlayerAction action)
{
    const qint64 now = host().clock().nowMs();
    const auto found = actionLockUntilMs_.find(action);
    if (found != actionLockUntilMs_.end() && found->second > now) {
        return false;
    }
    actionLockUntilMs_[action] = now + Policy::actionLockWindowMs(action);
    return true;
}

// Only a press that passes sets the time, so repeated presses cannot push the end of the throttle
// ahead of themselves.
bool YouTubeDriver::shouldThrottle(PlayerAction action)
{
    if (!Policy::isThrottled(action)) {
        return false;
    }
    const qint64 now = host().clock().nowMs();
    const auto found = throttlePassedAtMs_.find(action);
    if (found != throttlePassedAtMs_.end() && now - found->second < Policy::kThrottleMs) {
        return true;
    }
    throttlePassedAtMs_[action] = now;
    return false;
}

// ---------------------------------------------------------------- execution

QCoro::Task<void> YouTubeDriver::execute(PlayerAction action, Run run)
{
    const QString name = toString(action);
    const std::optional<quint64> token = beginNavigationLock(action);
    // An empty token is normal for toggle and resume; for previous and next it means that another
    // navigation is still running.
    if (Policy::isNavigation(action) && !token) {
        logLine(QStringLiteral("youtube action=%1 throttled (navigation in-flight)").arg(name));
        co_return;
    }
    // Nothing was sent yet, so the navigation lock is released at once, without its minimum time.
    const auto refuse = [&](const QString& line) {
        logLine(line);
        if (token) {
            finishNavigationLock(*token, true);
        }
        // The prediction shown on admission must not outlive a refusal:
        // the display goes back to what the tab last said.
        if (action == PlayerAction::toggle || action == PlayerAction::resume) {
            resyncAfterFailure(host().displayState().state == QLatin1String("playing"));
        }
    };
    // The window taken here stays taken when one of the checks below refuses the action.
    if (!acquireActionLock(action)) {
        refuse(QStringLiteral("youtube action=%1 throttled (action lock)").arg(name));
        co_return;
    }
    if (shouldThrottle(action)) {
        refuse(QStringLiteral("youtube action=%1 throttled").arg(name));
        co_return;
    }
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        refuse(QStringLiteral("youtube action=%1 dropped (bridge gone)").arg(name));
        co_return;
    }

    logLine(QStringLiteral("youtube action request=%1 state=%2").arg(name, host().displayState().state));
    bridge->armCreditWake(QStringLiteral("user-") + name);
    const bool ready = co_await bridge->ensureReady(seconds(1.1));
    // Tested after each wait, before any member is used: the coroutine can resume when the driver
    // may no longer be touched. A command merely let go as stale is caught further down, before
    // anything is dispatched.
    if (run.gone()) {
        co_return;
    }
    if (ready) {
        setStatus(YouTubeModeStatus::ok);
    } else {
        // A missed readiness wait is not final. A tab report from the last 12 s, or a link that
        // calls itself connected or ready, keeps the status at ok, and the action goes on either
        // way.
        const auto status = bridge->status();
        setStatus(hasRecentTabState(12000) || status.connected || status.ready ? YouTubeModeStatus::ok
                                                                                : YouTubeModeStatus::notConnected);
        logLine(QStringLiteral("action=%1 extension not ready; dispatching command anyway via fallback").arg(name));
        bridge->reconnectExtensionIfNeeded();
    }

    bool hasTab = co_await bridge->hasAnyYouTubeTabOpen(900);
    if (run.gone()) {
        co_return;
    }
    const bool transport = action == PlayerAction::prev || action == PlayerAction::toggle
        || action == PlayerAction::next || action == PlayerAction::resume;
    // One missed scan does not decide that there is no tab: the state is requested, given 0.18 s
    // to arrive, and the scan repeated. The sleep ends early when the command is cancelled.
    if (!hasTab && transport) {
        bridge->requestState();
        co_await host().clock().sleep(seconds(0.18), run.cancel);
        if (run.gone()) {
            co_return;
        }
        hasTab = co_await bridge->hasAnyYouTubeTabOpen(0);
        if (run.gone()) {
            co_return;
        }
        if (hasTab) {
            logLine(QStringLiteral("youtube action=%1 tab recheck recovered control path").arg(name));
        }
    }
    // Read after the waits above, so that reports which arrived meanwhile count. The 8 s here are
    // stricter than the 12 s for the status line, because this decides whether the command is
    // sent.
    const bool recent = hasRecentTabState(8000);
    const bool resumable = hasResumeContext();
    const bool playingNow = action == PlayerAction::toggle && resolvedPlayingState(4500);
    // The ordinary end of the navigation lock: it still holds for its minimum time, unlike after a
    // refusal.
    const auto end = [&] {
        if (token) {
            finishNavigationLock(*token, false);
        }
    };

    // The first two outcomes go on to the dispatch below; the others end the command here, and
    // each has to give the navigation lock back itself.
    switch (Policy::tabOutcome(action, hasTab, recent, resumable, playingNow)) {
    case Policy::TabOutcome::dispatch:
        break;
    case Policy::TabOutcome::dispatchOnRecentState:
        setStatus(YouTubeModeStatus::ok);
        logLine(QStringLiteral("youtube action=%1 continuing despite tab-scan miss (recent-bridge-state)").arg(name));
        break;
    case Policy::TabOutcome::ignoredNoActiveTab:
        setStatus(YouTubeModeStatus::noTab);
        clearTransientLoading(false);
        logLine(QStringLiteral("youtube action=%1 ignored (no active tab)").arg(name));
        end();
        co_return;
    case Policy::TabOutcome::ignoredNoTab:
        setStatus(YouTubeModeStatus::noTab);
        // Without a tab there is no new track to wait for, so a track change still loading or
        // timed out softly is ended before the loading display is cleared.
        if (transition_.loading || transition_.softTimedOut) {
            finishTrackTransition(false, QStringLiteral("control-no-tab"));
        }
        clearTransientLoading(true);
        logLine(QStringLiteral("youtube action=%1 ignored (no tab)").arg(name));
        end();
        co_return;
    case Policy::TabOutcome::recovery:
        // Recovery sends its own play command, whichever button was pressed, so the action must
        // not be dispatched a second time below.
        co_await recover(action, run);
        if (!run.gone()) {
            end();
        }
        co_return;
    }

    // The command may have been let go as stale during the waits; sending it now would interfere
    // with a newer one. The coordinator's end also reads as cancelled, so it is told apart before
    // the lock is touched.
    if (run.cancelled()) {
        if (!run.gone()) {
            end();
        }
        co_return;
    }
    switch (action) {
    case PlayerAction::prev:
        co_await dispatchPrevious(run);
        break;
    case PlayerAction::next:
        co_await dispatchNext(run);
        break;
    case PlayerAction::toggle:
        co_await dispatchToggle(run);
        break;
    case PlayerAction::resume:
        // Resume has a fixed target, playing, so unlike toggle it needs no fresh reading of the
        // tab first.
        logLine(QStringLiteral("youtube action=resume path=extension predicted=playing"));
        co_await transportAndConfirm(true, QStringLiteral("resume"), true, std::nullopt, true, run);
        break;
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        break;
    }
    if (!run.gone()) {
        end();
    }
}

// Steps back in up to three stages: the tab's own previous command, then a wait for the track to
// change, and if it did not, the address before this one in the history, opened without focus.
// Each stage runs only when the one before showed no change.
QCoro::Task<void> YouTubeDriver::dispatchPrevious(Run run)
{
    logLine(QStringLiteral("youtube action=prev path=extension"));
    // The acknowledgement shows its state at once: the change is measured
    // from the song before the command.
    const Policy::SongKeys before = Policy::songKeys(host().displayState());
    beginTrackTransition(QStringLiteral("control-prev"));
    // Taken before the command is sent, since applying the acknowledgement can already change the
    // displayed address.
    const std::optional<QString> baseline =
        normalizedVideo(Normalizer::extractVideoID(host().displayState().url.trimmed()));
    const Ack ack = co_await sendAwaitAckWithRetry(YouTubeCommand::of(Kind::prev), 6.0, 0.18, false, run);
    if (run.gone()) {
        co_return;
    }
    applyAck(ack);
    bool changed = false;
    if (ack && ack->ok && ack->state && baseline) {
        const std::optional<QString> now = normalizedVideo(ack->state->videoID);
        // Only a different ID in the acknowledgement proves the change at once. With "abc" before
        // and "abc" or no ID after, the question stays open and the refresh below decides it.
        changed = now && *now != *baseline;
    }
    if (!changed) {
        changed = co_await refreshAfterControlAction(6.0, 0.65, run, before);
        if (run.gone()) {
            co_return;
        }
    }
    if (!changed) {
        if (const std::optional<QString> url = Policy::stepBack(history_, host().displayState().url)) {
            if (YouTubeBridgeLink* bridge = link()) {
                bridge->noteIntendedVideoURL(*url);
            }
            logLine(QStringLiteral("youtube prev fallback=history url=") + *url);
            // Measured anew: the first command's acknowledgement may have altered the display, and
            // the opened address must be compared with what is shown now.
            const Policy::SongKeys beforeHistory = Policy::songKeys(host().displayState());
            beginTrackTransition(QStringLiteral("control-prev-history"));
            const Ack opened = co_await sendAwaitAckWithRetry(
                YouTubeCommand::withText(Kind::openURLWithoutFocus, *url), 5.2, 0.18, false, run);
            if (run.gone()) {
                co_return;
            }
            applyAck(opened);
            changed = co_await refreshAfterControlAction(3.2, std::nullopt, run, beforeHistory);
            if (run.gone()) {
                co_return;
            }
        }
        if (!changed) {
            logLine(QStringLiteral("youtube prev: command acknowledged but track unchanged; awaiting next intent"));
        }
    }
    // Runs whether or not the track changed, so that playback is looked after in both cases.
    co_await ensureResumedAfterNavigation(QStringLiteral("prev"), run);
}

// Like previous, but the refresh alone decides whether the track changed, and there is no history
// to fall back on: an unchanged track is only logged.
QCoro::Task<void> YouTubeDriver::dispatchNext(Run run)
{
    logLine(QStringLiteral("youtube action=next path=extension"));
    const Policy::SongKeys before = Policy::songKeys(host().displayState());
    beginTrackTransition(QStringLiteral("control-next"));
    const Ack ack = co_await sendAwaitAckWithRetry(YouTubeCommand::of(Kind::next), 6.0, 0.18, false, run);
    if (run.gone()) {
        co_return;
    }
    applyAck(ack);
    const bool changed = co_await refreshAfterControlAction(6.0, std::nullopt, run, before);
    if (run.gone()) {
        co_return;
    }
    if (!changed) {
        logLine(QStringLiteral("youtube next: command acknowledged but track unchanged; awaiting next intent"));
    }
    co_await ensureResumedAfterNavigation(QStringLiteral("next"), run);
}

// Sends a definite play or pause and not a blind flip, so the tab's real state is needed first. It
// waits 0.4 s for a fresh report, then wakes the tab and waits 1.2 s more, and at last uses the
// resolved state. A tab found playing gives the target paused.
QCoro::Task<void> YouTubeDriver::dispatchToggle(Run run)
{
    std::optional<bool> fresh = co_await freshPlayingState(0.4, run);
    if (run.gone()) {
        co_return;
    }
    if (!fresh) {
        logLine(QStringLiteral("youtube toggle: no fresh state (tab likely suspended); waking before toggle"));
        if (YouTubeBridgeLink* bridge = link()) {
            bridge->wakeYouTubeTab(false);
            bridge->reconnectExtensionIfNeeded();
        }
        fresh = co_await freshPlayingState(1.2, run);
        if (run.gone()) {
            co_return;
        }
        if (!fresh) {
            fresh = resolvedPlayingState(4500);
        }
    }
    // The target comes from a state read for this press; once the command is let go, sending it
    // could undo what a newer press did.
    if (run.cancelled()) {
        co_return;
    }
    logLine(QStringLiteral("youtube action=toggle path=extension target=%1")
                .arg(*fresh ? QStringLiteral("pause") : QStringLiteral("play")));
    co_await toggleAndConfirm(!*fresh, QStringLiteral("toggle"), true, run);
}

// Brings playback back when the normal path has no tab to rely on. An existing tab is woken and
// played in place; a confirmed absence is reported; in between, the tab counts as asleep and is
// first resumed by the remote command, then through the extension.
QCoro::Task<void> YouTubeDriver::recover(PlayerAction action, Run run)
{
    const QString name = toString(action);
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        co_return;
    }
    const bool hasTab = co_await bridge->hasAnyYouTubeTabOpen(0);
    // The link is asked for again after the wait, since the hook may have none to give by then.
    if (run.gone() || !(bridge = link())) {
        co_return;
    }
    if (hasTab) {
        setStatus(YouTubeModeStatus::ok);
        logLine(QStringLiteral("youtube action=%1 stale-state but a YouTube tab EXISTS; waking + playing in place "
                               "(resume-navigation suppressed)")
                    .arg(name));
        bridge->wakeYouTubeTab(false);
        bridge->reconnectExtensionIfNeeded();
        // The answer is not used: this only gives the woken tab up to 1.2 s to report before play
        // is sent.
        co_await freshPlayingState(1.2, run);
        if (run.gone()) {
            co_return;
        }
        co_await transportAndConfirm(true, QStringLiteral("stale-state-wake-") + name, true, std::nullopt, false,
                                     run);
        co_return;
    }
    const QString lastError = bridge->status().lastError.value_or(QString());
    const std::optional<YouTubeTabState> last = bridge->lastState();
    // Without any state the stamp is 0, so the age becomes the whole clock value. At 1'000'000 a
    // state from 995'000 is 5'000 ms old, while no state counts as 1'000'000 ms.
    const qint64 age = host().clock().nowMs() - stampOf(last);
    if (Policy::recovery(age, lastError) == Policy::Recovery::noTabConfirmed) {
        setStatus(YouTubeModeStatus::noTab);
        logLine(QStringLiteral("youtube action=%1 no-tab CONFIRMED (authoritative scan, no bridge state for %2ms); "
                               "opening last known context")
                    .arg(name)
                    .arg(age));
        resumeWithoutActiveTab(name);
        co_return;
    }
    setStatus(YouTubeModeStatus::tabSuspended);
    logLine(QStringLiteral("youtube action=%1 scan missed but tab is probably asleep (state age %2ms, lastError=%3); "
                           "resuming in place, navigation suppressed")
                .arg(name)
                .arg(age)
                .arg(lastError));
    // The stamp known before the remote command is sent, so that its confirmation is measured
    // against the report from before it.
    const qint64 baseline = stampOf(last);
    const QString reason = QStringLiteral("asleep-") + name;
    const bool resumed = co_await remoteAndConfirm(
        true, std::nullopt, baseline, 1.6, QStringLiteral("youtube %1 MediaRemote gesture-grade dispatch").arg(reason),
        run);
    if (run.gone()) {
        co_return;
    }
    // A confirmed remote command ends the recovery here; going on would send play a second time to
    // a tab that already plays.
    if (resumed) {
        setStatus(YouTubeModeStatus::ok);
        clearTransientLoading(false);
        co_return;
    }
    if (YouTubeBridgeLink* b = link()) {
        b->wakeYouTubeTab(false);
        b->reconnectExtensionIfNeeded();
    }
    co_await freshPlayingState(1.2, run);
    if (run.gone()) {
        co_return;
    }
    // The last attempt, through the extension, after the tab was woken and had its time to report.
    co_await transportAndConfirm(true, QStringLiteral("asleep-wake-") + name, true, std::nullopt, false, run);
}

// Opens no address: it sets the no-tab status, ends the ad display and publishes the fallback
// state.
void YouTubeDriver::resumeWithoutActiveTab(const QString& trigger)
{
    logLine(QStringLiteral("youtube no-tab %1: no navigation policy - reporting not connected").arg(trigger));
    setStatus(YouTubeModeStatus::noTab);
    setAdPlaying(false);
    // The general line appears only when the Chrome check has no status of its own to give; the
    // fallback state is published in both cases.
    if (!chromeYouTubeStatus()) {
        host().showTransientStatus(StatusDisplay{QStringLiteral("YouTube isn't connected"),
                                                 QStringLiteral("Open YouTube and play to continue"),
                                                 std::nullopt, false});
    }
    host().publish(fallbackState());
}

} // namespace larkspin
