/*
 * Takes player actions for the YouTube tab and runs them one command at a time. handle() starts,
 * queues or drops an action; startCommand() shows the predicted state and launches a coroutine,
 * which execute() takes through the locks, the bridge's readiness and a tab scan before the action
 * is dispatched or playback is recovered. finishCommand() then frees the slot and feeds a waiting
 * action back through handle(). A generation number and a stop source tie each coroutine to the
 * slot, so a command let go as stale cannot free its successor's. After a co_await, run.gone() is
 * checked before members are used again. Seeks run beside the slot under a generation of their
 * own.
 */
#include "nowplaying/drivers/YouTubeCommandSlot.h"

#include "core/Normalizer.h"
#include "nowplaying/DriverDisplay.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/drivers/YouTubeBrowserLaunch.h"
#include "nowplaying/drivers/YouTubeCommandConfirmer.h"
#include "nowplaying/drivers/YouTubeConnection.h"
#include "nowplaying/drivers/YouTubeTabStateResolver.h"
#include "nowplaying/drivers/YouTubeTransitionDisplay.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

namespace Policy = YouTubeActionPolicy;
using Kind = YouTubeCommand::Kind;
using namespace YouTubeDriverDetail;

YouTubeCommandSlot::YouTubeCommandSlot(YouTubeConnection& connection, YouTubeCommandConfirmer& confirmer,
                                       YouTubeTabStateResolver& resolver, YouTubeTransitionDisplay& display,
                                       YouTubeBrowserLaunch& launch)
    : c_(connection)
    , confirmer_(confirmer)
    , resolver_(resolver)
    , display_(display)
    , launch_(launch)
{
}

YouTubeCommandSlot::~YouTubeCommandSlot()
{
    // A running commandTask() holds its own shared reference to the stop source, so the request
    // still reaches it although this pointer goes away with the object.
    if (commandStop_) {
        commandStop_->request_stop();
    }
}

// ---------------------------------------------------------------- intake

void YouTubeCommandSlot::handle(PlayerAction action)
{
    // Comes before every early return, so even a press that ends up queued or dropped counts as
    // newer than a pending seek.
    supersedeSeek();
    const QString name = toString(action);
    // The playlist queue gets first refusal on navigation. When it accepts, the slot stays
    // untouched: no generation, lock or prediction is spent. An action replayed by finishCommand()
    // passes here again.
    if (Policy::isNavigation(action) && queueTransportHandler_ && queueTransportHandler_(action)) {
        c_.log(QStringLiteral("youtube action=%1 handled by playlist queue").arg(name));
        return;
    }
    if (!c_.controller()) {
        // The bridge starts a moment after launch; until then no tab can be
        // reached.
        c_.log(QStringLiteral("youtube action=%1 dropped (bridge not started)").arg(name));
        c_.setStatus(YouTubeModeStatus::notConnected);
        return;
    }
    resolver_.followTabStates();
    // Must precede the intake decision, which reads inFlight_: a stuck command would otherwise
    // make this press wait or be dropped instead of starting.
    resetStaleActionIfNeeded(action);
    switch (Policy::intake(inFlight_, current_, queued_, action)) {
    case Policy::Intake::start:
        startCommand(action);
        return;
    case Policy::Intake::coalesce:
        // There is room for one waiting action, so a newer press overwrites the older one and no
        // backlog builds up. Coalesce and queue store it in the same way; only the log line
        // differs.
        queued_ = action;
        c_.log(QStringLiteral("youtube action=%1 queued (transport coalesced while in-flight)").arg(name));
        return;
    case Policy::Intake::drop:
        c_.log(QStringLiteral("youtube action=%1 dropped (duplicate while in-flight)").arg(name));
        return;
    case Policy::Intake::queue:
        queued_ = action;
        c_.log(QStringLiteral("youtube action=%1 queued (in-flight)").arg(name));
        return;
    }
}

void YouTubeCommandSlot::resetStaleActionIfNeeded(PlayerAction incoming)
{
    const qint64 now = c_.clock().nowMs();
    if (!Policy::isStale(inFlight_, startedAtMs_, now)) {
        return;
    }
    // Name and elapsed time are taken before clearCommandSlot(), which empties current_ and zeroes
    // startedAtMs_. A command started at 10000 and found stale at 25000 is logged as 15.00s.
    const QString running = current_ ? toString(*current_) : QStringLiteral("unknown");
    const qint64 elapsed = now - startedAtMs_;
    clearCommandSlot();
    display_.clearTransientLoading(false);
    c_.log(QStringLiteral("youtube stale in-flight reset action=%1 elapsed=%2s incoming=%3")
               .arg(running)
               .arg(static_cast<double>(elapsed) / 1000.0, 0, 'f', 2)
               .arg(toString(incoming)));
}

// Abandons the running command, the waiting action and the navigation lock together. The action
// locks and throttle times survive, so after a stale reset the incoming press can still be refused
// in execute(); reset() clears those as well.
void YouTubeCommandSlot::clearCommandSlot()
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
    // The member is emptied before the stop is requested, so anything resumed inside
    // request_stop() no longer finds the old source here.
    if (const std::shared_ptr<std::stop_source> stop = std::exchange(commandStop_, nullptr)) {
        stop->request_stop();
    }
}

void YouTubeCommandSlot::startCommand(PlayerAction action)
{
    inFlight_ = true;
    startedAtMs_ = c_.clock().nowMs();
    current_ = action;
    // Marks the slot as belonging to this command. finishCommand() compares the number it was
    // started with against the current one.
    const quint64 generation = ++generation_;
    auto stop = std::make_shared<std::stop_source>();
    commandStop_ = stop;
    // The prediction goes up before any lock or throttle has been asked, which is why execute()
    // has to take it back on a refusal. It must also precede the read of the display state below,
    // which is meant to note the predicted state.
    c_.display().showOptimisticTransportState(action);
    // Reports taken before this press may not take its prediction back.
    if (action == PlayerAction::toggle || action == PlayerAction::resume) {
        resolver_.notePrediction(c_.host().displayState().state == QLatin1String("playing"));
    }
    c_.host().run([this, action, generation, stop](std::stop_token alive) {
        return commandTask(action, generation, stop, std::move(alive));
    });
}

QCoro::Task<void> YouTubeCommandSlot::commandTask(PlayerAction action, quint64 generation,
                                                  std::shared_ptr<std::stop_source> stop, std::stop_token alive)
{
    // The coordinator going away cancels the command as well.
    std::stop_callback relay(alive, [stop] { stop->request_stop(); });
    // Run carries two tokens: `alive` tells whether this object may still be touched, the other
    // ends the command's waits early. A command that was only cancelled still goes on to
    // finishCommand(), where the generation check turns it away.
    co_await execute(action, Run{alive, stop->get_token()});
    if (alive.stop_requested()) {
        co_return;
    }
    finishCommand(generation);
}

// Frees the slot only for the command that owns it. If command 4 goes stale, clearing the slot
// moves the generation to 5 and the next start to 6; when 4 finally ends, 4 differs from 6 and
// nothing changes.
void YouTubeCommandSlot::finishCommand(quint64 generation)
{
    // A command let go as stale ends after a newer one took the slot: the
    // slot and the waiting action are the newer one's.
    if (generation != generation_ || !inFlight_) {
        return;
    }
    // The slot has to be free before the waiting action is replayed, since handle() would
    // otherwise see a command in flight and hold or drop the action again.
    inFlight_ = false;
    startedAtMs_ = 0;
    current_.reset();
    commandStop_.reset();
    if (const std::optional<PlayerAction> next = std::exchange(queued_, std::nullopt)) {
        handle(*next);
    }
}

// Returns a token when a navigation may proceed. None means either that the action is no
// navigation or that the lock is held; execute() tells the two apart by asking isNavigation()
// again.
std::optional<quint64> YouTubeCommandSlot::beginNavigationLock(PlayerAction action)
{
    if (!Policy::isNavigation(action)) {
        return std::nullopt;
    }
    const qint64 now = c_.clock().nowMs();
    if (navigationToken_) {
        // A lock exactly kNavigationMaxLockMs old still refuses. An older one is taken over, so a
        // navigation that never reported its end cannot block the buttons for good.
        if (now - navigationStartedAtMs_ <= Policy::kNavigationMaxLockMs) {
            return std::nullopt;
        }
        navigationToken_.reset();
    }
    navigationRelease_.cancel();
    // Tokens only count up, so a late finishNavigationLock() from an earlier navigation does not
    // match and cannot release this lock.
    navigationToken_ = ++nextNavigationToken_;
    navigationStartedAtMs_ = now;
    return navigationToken_;
}

void YouTubeCommandSlot::finishNavigationLock(quint64 token, bool immediate)
{
    if (navigationToken_ != token) {
        return;
    }
    // Even a quick navigation keeps its lock for the minimum time, counted from its start. If the
    // minimum were 500, a lock taken at 1000 and finished at 1200 would be released by the timer
    // 300 later; finished at 1600 it is released at once.
    const qint64 remaining = navigationStartedAtMs_ + Policy::kNavigationMinLockMs - c_.clock().nowMs();
    if (immediate || remaining <= 0) {
        navigationToken_.reset();
        navigationStartedAtMs_ = 0;
        return;
    }
    navigationRelease_ = c_.clock().after(Clock::Duration(remaining), [this, token] {
        // The token is compared again because the lock may have changed hands by the time the
        // timer fires.
        if (navigationToken_ == token) {
            navigationToken_.reset();
            navigationStartedAtMs_ = 0;
        }
    });
}

// Each action has its own window. A refused press does not extend it, and a press at the exact end
// of the window passes.
bool YouTubeCommandSlot::acquireActionLock(PlayerAction action)
{
    const qint64 now = c_.clock().nowMs();
    const auto found = actionLockUntilMs_.find(action);
    if (found != actionLockUntilMs_.end() && found->second > now) {
        return false;
    }
    actionLockUntilMs_[action] = now + Policy::actionLockWindowMs(action);
    return true;
}

bool YouTubeCommandSlot::shouldThrottle(PlayerAction action)
{
    if (!Policy::isThrottled(action)) {
        return false;
    }
    const qint64 now = c_.clock().nowMs();
    const auto found = throttlePassedAtMs_.find(action);
    if (found != throttlePassedAtMs_.end() && now - found->second < Policy::kThrottleMs) {
        return true;
    }
    // Only a press that passes is recorded, so steady pressing still gets one through every
    // kThrottleMs instead of pushing the limit ahead of itself.
    throttlePassedAtMs_[action] = now;
    return false;
}

// ---------------------------------------------------------------- execution

QCoro::Task<void> YouTubeCommandSlot::execute(PlayerAction action, Run run)
{
    const QString name = toString(action);
    const std::optional<quint64> token = beginNavigationLock(action);
    // For a navigation, a missing token means another one holds the lock. That lock belongs to the
    // other command, so nothing is released here.
    if (Policy::isNavigation(action) && !token) {
        c_.log(QStringLiteral("youtube action=%1 throttled (navigation in-flight)").arg(name));
        co_return;
    }
    const auto refuse = [&](const QString& line) {
        c_.log(line);
        if (token) {
            // Nothing was sent, so the navigation lock is dropped at once instead of serving its
            // minimum time.
            finishNavigationLock(*token, true);
        }
        // The prediction shown on admission must not outlive a refusal:
        // the display goes back to what the tab last said.
        if (action == PlayerAction::toggle || action == PlayerAction::resume) {
            confirmer_.resyncAfterFailure(c_.host().displayState().state == QLatin1String("playing"));
        }
    };
    // The action lock is asked first, so a press that the throttle then refuses has already
    // renewed the action's lock window.
    if (!acquireActionLock(action)) {
        refuse(QStringLiteral("youtube action=%1 throttled (action lock)").arg(name));
        co_return;
    }
    if (shouldThrottle(action)) {
        refuse(QStringLiteral("youtube action=%1 throttled").arg(name));
        co_return;
    }
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        refuse(QStringLiteral("youtube action=%1 dropped (bridge gone)").arg(name));
        co_return;
    }

    c_.log(QStringLiteral("youtube action request=%1 state=%2").arg(name, c_.host().displayState().state));
    bridge->armCreditWake(QStringLiteral("user-") + name);
    const bool ready = co_await bridge->ensureReady(seconds(1.1));
    if (run.gone()) {
        co_return;
    }
    // A bridge that is not ready does not end the command, which is still dispatched below. Only
    // the shown status differs.
    if (ready) {
        c_.setStatus(YouTubeModeStatus::ok);
    } else {
        // Sampled after the wait, so it may show a connection that came up just too late for
        // ensureReady(). Any one of the three signs, a recent tab report, connected or ready, is
        // enough to keep the status at ok.
        const auto status = bridge->status();
        c_.setStatus(c_.hasRecentTabState(12000) || status.connected || status.ready ? YouTubeModeStatus::ok
                                                                                     : YouTubeModeStatus::notConnected);
        c_.log(QStringLiteral("action=%1 extension not ready; dispatching command anyway via fallback").arg(name));
        bridge->reconnectExtensionIfNeeded();
    }

    bool hasTab = co_await bridge->hasAnyYouTubeTabOpen(900);
    if (run.gone()) {
        co_return;
    }
    const bool transport = action == PlayerAction::prev || action == PlayerAction::toggle
        || action == PlayerAction::next || action == PlayerAction::resume;
    // One missed scan is not taken as proof for a transport action: the bridge is asked for a
    // state, given 0.18 s, and the tabs are scanned once more.
    if (!hasTab && transport) {
        bridge->requestState();
        co_await c_.clock().sleep(seconds(0.18), run.cancel);
        if (run.gone()) {
            co_return;
        }
        hasTab = co_await bridge->hasAnyYouTubeTabOpen(0);
        if (run.gone()) {
            co_return;
        }
        if (hasTab) {
            c_.log(QStringLiteral("youtube action=%1 tab recheck recovered control path").arg(name));
        }
    }
    const bool recent = c_.hasRecentTabState(8000);
    const bool resumable = hasResumeContext();
    const bool playingNow = action == PlayerAction::toggle && c_.resolvedPlayingState(4500);
    // Used once the command got past the refusals: the lock is released through its minimum time,
    // unlike in refuse(), so rapid presses do not pile navigations onto the tab.
    const auto end = [&] {
        if (token) {
            finishNavigationLock(*token, false);
        }
    };

    // Only the two dispatch outcomes go on to the switch below; the others finish the command
    // here. dispatchOnRecentState trusts a recent tab report over a scan that found nothing.
    switch (Policy::tabOutcome(action, hasTab, recent, resumable, playingNow)) {
    case Policy::TabOutcome::dispatch:
        break;
    case Policy::TabOutcome::dispatchOnRecentState:
        c_.setStatus(YouTubeModeStatus::ok);
        c_.log(QStringLiteral("youtube action=%1 continuing despite tab-scan miss (recent-bridge-state)").arg(name));
        break;
    case Policy::TabOutcome::ignoredNoActiveTab:
        c_.setStatus(YouTubeModeStatus::noTab);
        display_.clearTransientLoading(false);
        c_.log(QStringLiteral("youtube action=%1 ignored (no active tab)").arg(name));
        end();
        co_return;
    case Policy::TabOutcome::ignoredNoTab:
        c_.setStatus(YouTubeModeStatus::noTab);
        // A track transition still on display would wait for a tab that is not there, so it is
        // ended before the loading state is cleared.
        if (display_.inTransition()) {
            display_.finishTrackTransition(false, QStringLiteral("control-no-tab"));
        }
        display_.clearTransientLoading(true);
        c_.log(QStringLiteral("youtube action=%1 ignored (no tab)").arg(name));
        end();
        co_return;
    case Policy::TabOutcome::recovery:
        // Replaces the dispatch: whatever the action was, recover() only tries to get playback
        // going.
        co_await recover(action, run);
        if (!run.gone()) {
            end();
        }
        co_return;
    }

    // Last exit before anything is sent, so a superseded command does not act on the tab. The
    // object still exists if only the command was cancelled, so end() may run; a token already
    // cleared with the slot makes it a no-op.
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
        c_.log(QStringLiteral("youtube action=resume path=extension predicted=playing"));
        co_await confirmer_.transportAndConfirm(true, QStringLiteral("resume"), true, std::nullopt, true, run);
        break;
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        break;
    }
    if (!run.gone()) {
        end();
    }
}

// Tries for a change of track in up to three steps: the video named in the acknowledgement, then a
// wait for the tab's reports, then opening the previous address from the history. Playback is
// ensured afterwards whether or not the track changed.
QCoro::Task<void> YouTubeCommandSlot::dispatchPrevious(Run run)
{
    c_.log(QStringLiteral("youtube action=prev path=extension"));
    // The acknowledgement shows its state at once: the change is measured
    // from the song before the command.
    const Policy::SongKeys before = Policy::songKeys(c_.host().displayState());
    display_.beginTrackTransition(QStringLiteral("control-prev"));
    const std::optional<QString> baseline =
        normalizedVideo(Normalizer::extractVideoID(c_.host().displayState().url.trimmed()));
    const Ack ack = co_await confirmer_.sendAwaitAckWithRetry(YouTubeCommand::of(Kind::prev), 6.0, 0.18, false, run);
    if (run.gone()) {
        co_return;
    }
    confirmer_.applyAck(ack);
    bool changed = false;
    // Shortcut: if the song before was A and the acknowledgement already names B, the wait of up
    // to 6 s is skipped. If it names A, or either ID is unknown, the wait decides.
    if (ack && ack->ok && ack->state && baseline) {
        const std::optional<QString> now = normalizedVideo(ack->state->videoID);
        changed = now && *now != *baseline;
    }
    if (!changed) {
        // The rewind window of 0.65 is given only for this command; next and the history step pass
        // none.
        changed = co_await confirmer_.refreshAfterControlAction(6.0, 0.65, run, before);
        if (run.gone()) {
            co_return;
        }
    }
    if (!changed) {
        if (const std::optional<QString> url = Policy::stepBack(resolver_.history(), c_.host().displayState().url)) {
            if (YouTubeBridgeLink* bridge = c_.link()) {
                // The bridge is told of the intended address before the command that opens it goes
                // out.
                bridge->noteIntendedVideoURL(*url);
            }
            c_.log(QStringLiteral("youtube prev fallback=history url=") + *url);
            // Taken afresh, since the first command's reports may have changed the display; the
            // second wait must measure from what is shown now.
            const Policy::SongKeys beforeHistory = Policy::songKeys(c_.host().displayState());
            display_.beginTrackTransition(QStringLiteral("control-prev-history"));
            const Ack opened = co_await confirmer_.sendAwaitAckWithRetry(
                YouTubeCommand::withText(Kind::openURLWithoutFocus, *url), 5.2, 0.18, false, run);
            if (run.gone()) {
                co_return;
            }
            confirmer_.applyAck(opened);
            changed = co_await confirmer_.refreshAfterControlAction(3.2, std::nullopt, run, beforeHistory);
            if (run.gone()) {
                co_return;
            }
        }
        if (!changed) {
            c_.log(QStringLiteral("youtube prev: command acknowledged but track unchanged; awaiting next intent"));
        }
    }
    co_await confirmer_.ensureResumedAfterNavigation(QStringLiteral("prev"), run);
}

QCoro::Task<void> YouTubeCommandSlot::dispatchNext(Run run)
{
    c_.log(QStringLiteral("youtube action=next path=extension"));
    const Policy::SongKeys before = Policy::songKeys(c_.host().displayState());
    display_.beginTrackTransition(QStringLiteral("control-next"));
    // Retry is off: `next` is relative, so a second copy of a command that did arrive would skip a
    // further track.
    const Ack ack = co_await confirmer_.sendAwaitAckWithRetry(YouTubeCommand::of(Kind::next), 6.0, 0.18, false, run);
    if (run.gone()) {
        co_return;
    }
    confirmer_.applyAck(ack);
    // `before` was taken ahead of the command because its acknowledgement may already have put the
    // new song on display, which would leave no change to see.
    const bool changed = co_await confirmer_.refreshAfterControlAction(6.0, std::nullopt, run, before);
    if (run.gone()) {
        co_return;
    }
    if (!changed) {
        c_.log(QStringLiteral("youtube next: command acknowledged but track unchanged; awaiting next intent"));
    }
    co_await confirmer_.ensureResumedAfterNavigation(QStringLiteral("next"), run);
}

// Takes the target from the tab's reports, not from the display, which already shows the
// prediction. With a playing tab the display may say paused after the press; inverting that would
// ask for play again.
QCoro::Task<void> YouTubeCommandSlot::dispatchToggle(Run run)
{
    std::optional<bool> fresh = co_await confirmer_.freshPlayingState(0.4, run);
    if (run.gone()) {
        co_return;
    }
    // No report within 0.4 s leads to a wake and a second wait of 1.2 s; only if that also stays
    // silent does the connection's resolved state decide.
    if (!fresh) {
        c_.log(QStringLiteral("youtube toggle: no fresh state (tab likely suspended); waking before toggle"));
        if (YouTubeBridgeLink* bridge = c_.link()) {
            bridge->wakeYouTubeTab(false);
            bridge->reconnectExtensionIfNeeded();
        }
        fresh = co_await confirmer_.freshPlayingState(1.2, run);
        if (run.gone()) {
            co_return;
        }
        if (!fresh) {
            fresh = c_.resolvedPlayingState(4500);
        }
    }
    // A command cancelled during these waits must not flip the tab after a newer press has taken
    // over.
    if (run.cancelled()) {
        co_return;
    }
    c_.log(QStringLiteral("youtube action=toggle path=extension target=%1")
               .arg(*fresh ? QStringLiteral("pause") : QStringLiteral("play")));
    // The target is the opposite of the reported state: a playing tab gives false, a pause, and a
    // paused one gives true.
    co_await confirmer_.toggleAndConfirm(!*fresh, QStringLiteral("toggle"), true, run);
}

// Tries to get playback going when no tab could be relied on, from the surest finding down: a tab
// that exists is woken and played in place, a confirmed absence is only reported, and a tab that
// is probably asleep gets the system's remote command before a wake. Its target is always playing,
// even for prev and next.
QCoro::Task<void> YouTubeCommandSlot::recover(PlayerAction action, Run run)
{
    const QString name = toString(action);
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        co_return;
    }
    const bool hasTab = co_await bridge->hasAnyYouTubeTabOpen(0);
    // The link is fetched again because the bridge may have gone away during the wait.
    if (run.gone() || !(bridge = c_.link())) {
        co_return;
    }
    if (hasTab) {
        c_.setStatus(YouTubeModeStatus::ok);
        c_.log(QStringLiteral("youtube action=%1 stale-state but a YouTube tab EXISTS; waking + playing in place "
                              "(resume-navigation suppressed)")
                   .arg(name));
        bridge->wakeYouTubeTab(false);
        bridge->reconnectExtensionIfNeeded();
        // The answer is not used: the call serves as a pause that gives the woken tab up to 1.2 s
        // to report before the play command.
        co_await confirmer_.freshPlayingState(1.2, run);
        if (run.gone()) {
            co_return;
        }
        co_await confirmer_.transportAndConfirm(true, QStringLiteral("stale-state-wake-") + name, true, std::nullopt,
                                                false, run);
        co_return;
    }
    const QString lastError = bridge->status().lastError.value_or(QString());
    const std::optional<YouTubeTabState> last = bridge->lastState();
    const qint64 age = c_.clock().nowMs() - stampOf(last);
    // Age of the last report and the bridge's last error together separate a missing tab from a
    // sleeping one whose scan merely failed.
    if (Policy::recovery(age, lastError) == Policy::Recovery::noTabConfirmed) {
        c_.setStatus(YouTubeModeStatus::noTab);
        c_.log(QStringLiteral("youtube action=%1 no-tab CONFIRMED (authoritative scan, no bridge state for %2ms); "
                              "opening last known context")
                   .arg(name)
                   .arg(age));
        resumeWithoutActiveTab(name);
        co_return;
    }
    c_.setStatus(YouTubeModeStatus::tabSuspended);
    c_.log(QStringLiteral("youtube action=%1 scan missed but tab is probably asleep (state age %2ms, lastError=%3); "
                          "resuming in place, navigation suppressed")
               .arg(name)
               .arg(age)
               .arg(lastError));
    // The stamp of the last report before the dispatch. Confirmation is measured against it, so
    // that an old report of a playing tab is not taken for the answer.
    const qint64 baseline = stampOf(last);
    const QString reason = QStringLiteral("asleep-") + name;
    const bool resumed = co_await confirmer_.remoteAndConfirm(
        true, std::nullopt, baseline, 1.6, QStringLiteral("youtube %1 MediaRemote gesture-grade dispatch").arg(reason),
        run);
    if (run.gone()) {
        co_return;
    }
    if (resumed) {
        c_.setStatus(YouTubeModeStatus::ok);
        display_.clearTransientLoading(false);
        co_return;
    }
    // Reached only when the remote command was not confirmed. The wake comes first, then up to 1.2
    // s for a report, then the ordinary play command with its confirmation.
    if (YouTubeBridgeLink* b = c_.link()) {
        b->wakeYouTubeTab(false);
        b->reconnectExtensionIfNeeded();
    }
    co_await confirmer_.freshPlayingState(1.2, run);
    if (run.gone()) {
        co_return;
    }
    co_await confirmer_.transportAndConfirm(true, QStringLiteral("asleep-wake-") + name, true, std::nullopt, false,
                                            run);
}

// Opens no page. It sets the status to noTab, ends any ad display and publishes the resolver's
// fallback state; the hint to open YouTube appears only while the browser launch has no status of
// its own.
void YouTubeCommandSlot::resumeWithoutActiveTab(const QString& trigger)
{
    c_.log(QStringLiteral("youtube no-tab %1: no navigation policy - reporting not connected").arg(trigger));
    c_.setStatus(YouTubeModeStatus::noTab);
    display_.setAdPlaying(false);
    if (!launch_.chromeStatus()) {
        c_.host().showTransientStatus(StatusDisplay{QStringLiteral("YouTube isn't connected"),
                                                    QStringLiteral("Open YouTube and play to continue"), std::nullopt,
                                                    false});
    }
    c_.display().publish(resolver_.fallbackState());
}

// Unlike the stale reset, this also forgets the lock windows and throttle times, so the next press
// is judged afresh. The navigation token counter keeps running, so old tokens cannot match new
// locks.
void YouTubeCommandSlot::reset()
{
    clearCommandSlot();
    actionLockUntilMs_.clear();
    throttlePassedAtMs_.clear();
}

// One YouTube address from any of the five places is enough, so their order does not matter.
// Missing sources, such as no bridge or an empty history, are guarded here and do not fail the
// check.
bool YouTubeCommandSlot::hasResumeContext() const
{
    YouTubeBridgeLink* bridge = c_.link();
    const std::optional<YouTubeTabState> s = bridge ? bridge->lastState() : std::nullopt;
    const QString candidates[] = {
        c_.host().displayState().url,
        s ? s->url : QString(),
        resolver_.lastYouTubeURL(),
        resolver_.cache() ? resolver_.cache()->url : QString(),
        resolver_.history().urls.isEmpty() ? QString() : resolver_.history().urls.last(),
    };
    return std::any_of(std::begin(candidates), std::end(candidates),
                       [](const QString& url) { return YouTubeURLPolicy::isYouTubeURL(url.trimmed()); });
}

// ---------------------------------------------------------------- entry

QCoro::Task<void> YouTubeCommandSlot::checkTabOnEntry(PlaybackSource from, std::stop_token alive)
{
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        co_return;
    }
    const bool ready = co_await bridge->probeReady(Clock::Duration(1500));
    if (alive.stop_requested() || !(bridge = c_.link())) {
        co_return;
    }
    const bool hasTab = co_await bridge->hasAnyYouTubeTabOpen(0);
    // The user may have switched to another source during the two waits; a status set now would
    // then concern a driver no longer selected.
    if (alive.stop_requested() || !(bridge = c_.link()) || !c_.host().isSelected()) {
        co_return;
    }
    if (hasTab) {
        c_.setStatus(ready ? YouTubeModeStatus::ok : YouTubeModeStatus::notConnected);
        if (!ready) {
            c_.log(QStringLiteral("youtube mode handshake timeout"));
        }
    } else {
        c_.setStatus(YouTubeModeStatus::noTab);
        // Only a switch from music gets the not-connected hint; entering from elsewhere changes
        // the status alone.
        if (from == PlaybackSource::music) {
            c_.log(QStringLiteral("youtube mode switch detected no tab; opening last known YouTube context"));
            resumeWithoutActiveTab(QStringLiteral("mode-switch"));
        }
    }
    bridge->requestState();
}

// ---------------------------------------------------------------- seeking

void YouTubeCommandSlot::seek(double seconds)
{
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        c_.log(QStringLiteral("seek dropped (bridge not started)"));
        return;
    }
    // A later seek, command, address or switch makes this one's check moot.
    const quint64 generation = ++seekGeneration_;
    const std::optional<YouTubeTabState> last = bridge->lastState();
    const bool wasPlaying = c_.host().displayState().state == QLatin1String("playing");
    // Start time, video and tab identity are captured now, at the moment of the seek, so that
    // seekTask() can later tell whether the tab's state still belongs to it.
    c_.host().run([this, seconds, generation, start = c_.clock().nowMs(), wasPlaying, video = resolver_.lastVideoID(),
                   uuid = last ? last->uuid : std::nullopt](std::stop_token alive) {
        return seekTask(seconds, generation, start, wasPlaying, video, uuid, std::move(alive));
    });
}

QCoro::Task<void> YouTubeCommandSlot::seekTask(double target, quint64 generation, qint64 startMs, bool wasPlaying,
                                               std::optional<QString> videoID, std::optional<QString> tabUUID,
                                               std::stop_token alive)
{
    // Both tokens are `alive`, so a newer command does not cut this task's waits short; the
    // generation check in `current` is what retires it.
    const Run run{alive, alive};
    const YouTubeCommand command = YouTubeCommand::withNumber(Kind::seekToTime, target);
    Ack ack = co_await confirmer_.sendAwaitAckWithRetry(command, 0.9, 0.18, false, run);
    if (run.gone()) {
        co_return;
    }
    // The target is an absolute time, so sending it again lands in the same place even if the
    // first copy did arrive.
    if (!ack) {
        ack = co_await confirmer_.sendAwaitAckWithRetry(command, 1.2, 0.18, false, run);
        if (run.gone()) {
            co_return;
        }
    }
    confirmer_.applyAck(ack);
    if (!ack) {
        if (YouTubeBridgeLink* bridge = c_.link()) {
            bridge->requestState();
        }
    }
    co_await c_.clock().sleep(std::chrono::seconds(2), alive);
    // Only the newest seek, with nothing pressed or played since, on the
    // same video, may nudge the tab.
    const auto current = [&] {
        return !run.gone() && wasPlaying && c_.host().isSelected() && seekGeneration_ == generation
            && resolver_.lastVideoID() == videoID;
    };
    if (!current()) {
        co_return;
    }
    const std::optional<bool> playing = co_await confirmer_.freshPlayingState(0.6, run);
    // No report counts as no evidence, so the tab is left alone. `current` is asked again because
    // a press or a video change may have come during the wait.
    if (!playing || *playing || !current()) {
        co_return;
    }
    // Decides whether the pause came from the seek. With the seek at 50000, a report from 53000,
    // the last user pause at 42000 and position 120 of 200, playback stalled. A user pause at
    // 51000 rules that out, as does position 199.6, past the 199.5 limit. Without a recorded user
    // pause nothing is retried.
    YouTubeBridgeLink* bridge = c_.link();
    const std::optional<YouTubeTabState> s = bridge ? bridge->lastState() : std::nullopt;
    // Paused after the seek, though nobody paused it and the video did not
    // just end.
    const bool stalled = s && s->uuid == tabUUID && s->updatedAtMs >= startMs && s->lastUserPauseAtMs
        && *s->lastUserPauseAtMs < startMs && !s->isAdPlaying && s->duration > 0 && s->currentTime < s->duration - 0.5;
    if (!stalled) {
        co_return;
    }
    c_.log(QStringLiteral("post-seek verify: paused without user pause; one play retry"));
    const Ack played =
        co_await confirmer_.sendAwaitAckWithRetry(YouTubeCommand::of(Kind::playWithoutFocus), 1.5, 0.18, false, run);
    if (run.gone()) {
        co_return;
    }
    confirmer_.applyAck(played);
    // The page's refusal to start playback by itself gets its own status; there is no further
    // retry.
    if (played && played->error == QStringLiteral("autoplay-blocked")) {
        c_.setStatus(YouTubeModeStatus::autoplayBlocked);
    }
}

} // namespace larkspin
