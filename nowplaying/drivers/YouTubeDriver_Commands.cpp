// The YouTube command path: a button's action admitted into the one command
// slot, sent through the controller, confirmed against the tab's reports and
// recovered when the tab sleeps or is gone.
#include "nowplaying/drivers/YouTubeDriver.h"

#include "core/Normalizer.h"
#include "core/TitleCleaner.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

#include <QSettings>

#include <algorithm>
#include <chrono>

#ifndef LARKSPIN_YOUTUBE_SITE_DOMAIN
#define LARKSPIN_YOUTUBE_SITE_DOMAIN "youtube.com"
#endif

namespace larkspin {

namespace Policy = YouTubeActionPolicy;
using Kind = YouTubeCommand::Kind;

namespace {

constexpr char kCategory[] = "youtube";

Clock::Duration seconds(double s)
{
    return std::chrono::milliseconds(static_cast<qint64>(std::max(s, 0.0) * 1000.0));
}

QString word(bool playing)
{
    return playing ? QStringLiteral("playing") : QStringLiteral("paused");
}

std::optional<QString> normalizedVideo(const std::optional<QString>& id)
{
    if (!id) {
        return std::nullopt;
    }
    const QString trimmed = id->trimmed().toLower();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// The baseline every confirmation measures against: the newest stamp known.
qint64 stampOf(const std::optional<YouTubeTabState>& state)
{
    return state ? state->updatedAtMs : 0;
}

} // namespace

YouTubeController* YouTubeDriver::controller() const
{
    return hooks_.controller ? hooks_.controller() : nullptr;
}

YouTubeBridgeLink* YouTubeDriver::link() const
{
    YouTubeController* c = controller();
    return c ? &c->bridge() : nullptr;
}

void YouTubeDriver::logLine(const QString& line)
{
    host().log(line, QLatin1String(kCategory));
}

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
    const QString name = toString(action);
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
        queued_ = action;
        logLine(QStringLiteral("youtube action=%1 queued (in-flight)").arg(name));
        return;
    }
}

void YouTubeDriver::resetStaleActionIfNeeded(PlayerAction incoming)
{
    const qint64 now = host().clock().nowMs();
    if (!Policy::isStale(inFlight_, startedAtMs_, now)) {
        return;
    }
    const QString running = current_ ? toString(*current_) : QStringLiteral("unknown");
    const qint64 elapsed = now - startedAtMs_;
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
    clearTransientLoading(false);
    logLine(QStringLiteral("youtube stale in-flight reset action=%1 elapsed=%2s incoming=%3")
                .arg(running)
                .arg(static_cast<double>(elapsed) / 1000.0, 0, 'f', 2)
                .arg(toString(incoming)));
}

void YouTubeDriver::startCommand(PlayerAction action)
{
    inFlight_ = true;
    startedAtMs_ = host().clock().nowMs();
    current_ = action;
    const quint64 generation = ++generation_;
    auto stop = std::make_shared<std::stop_source>();
    commandStop_ = stop;
    host().showOptimisticTransportState(action);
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
    if (const std::optional<PlayerAction> next = std::exchange(queued_, std::nullopt)) {
        handle(*next);
    }
}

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
    navigationRelease_.cancel();
    navigationToken_ = ++nextNavigationToken_;
    navigationStartedAtMs_ = now;
    return navigationToken_;
}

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
        if (navigationToken_ == token) {
            navigationToken_.reset();
            navigationStartedAtMs_ = 0;
        }
    });
}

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
    if (Policy::isNavigation(action) && !token) {
        logLine(QStringLiteral("youtube action=%1 throttled (navigation in-flight)").arg(name));
        co_return;
    }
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
    if (run.gone()) {
        co_return;
    }
    if (ready) {
        setStatus(YouTubeModeStatus::ok);
    } else {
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
    const bool recent = hasRecentTabState(8000);
    const bool resumable = hasResumeContext();
    const bool playingNow = action == PlayerAction::toggle && resolvedPlayingState(4500);
    const auto end = [&] {
        if (token) {
            finishNavigationLock(*token, false);
        }
    };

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
        if (trackTransitionLoading_ || trackTransitionSoftTimedOut_) {
            finishTrackTransition();
        }
        clearTransientLoading(true);
        logLine(QStringLiteral("youtube action=%1 ignored (no tab)").arg(name));
        end();
        co_return;
    case Policy::TabOutcome::recovery:
        co_await recover(action, run);
        if (!run.gone()) {
            end();
        }
        co_return;
    }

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

QCoro::Task<void> YouTubeDriver::dispatchPrevious(Run run)
{
    logLine(QStringLiteral("youtube action=prev path=extension"));
    beginTrackTransition(QStringLiteral("control-prev"));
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
        changed = now && *now != *baseline;
    }
    if (!changed) {
        changed = co_await refreshAfterControlAction(6.0, 0.65, run);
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
            beginTrackTransition(QStringLiteral("control-prev-history"));
            const Ack opened = co_await sendAwaitAckWithRetry(
                YouTubeCommand::withText(Kind::openURLWithoutFocus, *url), 5.2, 0.18, false, run);
            if (run.gone()) {
                co_return;
            }
            applyAck(opened);
            changed = co_await refreshAfterControlAction(3.2, std::nullopt, run);
            if (run.gone()) {
                co_return;
            }
        }
        if (!changed) {
            logLine(QStringLiteral("youtube prev: command acknowledged but track unchanged; awaiting next intent"));
        }
    }
    co_await ensureResumedAfterNavigation(QStringLiteral("prev"), run);
}

QCoro::Task<void> YouTubeDriver::dispatchNext(Run run)
{
    logLine(QStringLiteral("youtube action=next path=extension"));
    beginTrackTransition(QStringLiteral("control-next"));
    const Ack ack = co_await sendAwaitAckWithRetry(YouTubeCommand::of(Kind::next), 6.0, 0.18, false, run);
    if (run.gone()) {
        co_return;
    }
    applyAck(ack);
    const bool changed = co_await refreshAfterControlAction(6.0, std::nullopt, run);
    if (run.gone()) {
        co_return;
    }
    if (!changed) {
        logLine(QStringLiteral("youtube next: command acknowledged but track unchanged; awaiting next intent"));
    }
    co_await ensureResumedAfterNavigation(QStringLiteral("next"), run);
}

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
    if (run.cancelled()) {
        co_return;
    }
    logLine(QStringLiteral("youtube action=toggle path=extension target=%1")
                .arg(*fresh ? QStringLiteral("pause") : QStringLiteral("play")));
    co_await toggleAndConfirm(!*fresh, QStringLiteral("toggle"), true, run);
}

QCoro::Task<void> YouTubeDriver::recover(PlayerAction action, Run run)
{
    const QString name = toString(action);
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        co_return;
    }
    const bool hasTab = co_await bridge->hasAnyYouTubeTabOpen(0);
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
    const qint64 baseline = stampOf(last);
    const QString reason = QStringLiteral("asleep-") + name;
    const bool resumed = co_await remoteAndConfirm(
        true, std::nullopt, baseline, 1.6, QStringLiteral("youtube %1 MediaRemote gesture-grade dispatch").arg(reason),
        run);
    if (run.gone()) {
        co_return;
    }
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
    co_await transportAndConfirm(true, QStringLiteral("asleep-wake-") + name, true, std::nullopt, false, run);
}

void YouTubeDriver::resumeWithoutActiveTab(const QString& trigger)
{
    // The fall-back display of the last known video joins with the tab
    // state's display rules; the status and the line are here.
    logLine(QStringLiteral("youtube no-tab %1: no navigation policy - reporting not connected").arg(trigger));
    setStatus(YouTubeModeStatus::noTab);
    isAdPlaying_ = false;
    showNotConnected(false);
}

// ---------------------------------------------------------------- sending

QCoro::Task<YouTubeDriver::Ack> YouTubeDriver::sendAwaitAckWithRetry(YouTubeCommand command, double timeout,
                                                                     double retryDelay, bool retry, Run run)
{
    YouTubeController* c = controller();
    if (!c) {
        co_return std::nullopt;
    }
    const QString text = YouTubeCommandPolicy::text(command);
    ignoreHeartbeatUntilMs_ = host().clock().nowMs() + 700;
    Ack ack = co_await c->sendAwaitAck(command, seconds(timeout));
    if (run.gone() || ack) {
        co_return ack;
    }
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

void YouTubeDriver::applyAck(const Ack& ack)
{
    if (!ack) {
        return;
    }
    if (ack->state) {
        applyTabState(*ack->state);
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

QCoro::Task<void> YouTubeDriver::pauseForReport(Clock::Duration most, Run run)
{
    // Owned by the signal's handler as well: a report resumes this
    // coroutine from inside the handler, which may end its frame.
    auto wake = std::make_shared<std::stop_source>();
    std::stop_callback onCancel(run.cancel, [wake] { wake->request_stop(); });
    QMetaObject::Connection report;
    if (YouTubeBridgeLink* bridge = link()) {
        report = QObject::connect(bridge, &YouTubeBridgeLink::lastStateChanged, [wake] { wake->request_stop(); });
    }
    co_await host().clock().sleep(most, wake->get_token());
    QObject::disconnect(report);
}

QCoro::Task<std::optional<bool>> YouTubeDriver::freshPlayingState(double timeout, Run run)
{
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        co_return std::nullopt;
    }
    const auto playback = bridge->playbackState();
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

QCoro::Task<bool> YouTubeDriver::refreshAfterControlAction(double trackChangeTimeout,
                                                           std::optional<double> rewindWindow, Run run)
{
    const Policy::SongKeys before = Policy::songKeys(host().displayState());
    const qint64 start = host().clock().nowMs();
    if (YouTubeBridgeLink* bridge = link()) {
        bridge->requestState();
    }
    pollTabState();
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
        pollTabState();
    }
    if (trackTransitionLoading_) {
        finishTrackTransition();
    }
    if (!trackTransitionLoading_ && !trackTransitionSoftTimedOut_) {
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
    if (run.cancelled()) {
        co_return;
    }
    logLine(QStringLiteral("youtube %1 page-local toggle not confirmed; enforcing target=%2")
                .arg(reason, word(targetPlaying)));
    co_await transportAndConfirm(targetPlaying, reason + QStringLiteral("-fallback"), false, std::nullopt, true, run);
}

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
        const bool matches = YouTubeURLPolicy::youtubeStateMatchesExpectedVideo(s, expected);
        if (const auto p = bridge->playbackState();
            p && p->updatedAtMs >= baselineMs && matches && p->isPlaying == targetPlaying) {
            if (s && YouTubeURLPolicy::isYouTubeURL(s->url)) {
                applyTabState(*s);
            }
            co_return true;
        }
        if (s && YouTubeURLPolicy::isYouTubeURL(s->url) && s->updatedAtMs >= baselineMs && matches
            && s->playing == targetPlaying) {
            applyTabState(*s);
            co_return true;
        }
        const qint64 now = host().clock().nowMs();
        if (now - lastRequest > 250) {
            bridge->requestState();
            lastRequest = now;
        }
        co_await pauseForReport(Clock::Duration(90), run);
        if (run.gone()) {
            co_return false;
        }
    }
    pollTabState();
    co_return false;
}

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
    pollTabState();
    clearTransientLoading(false);
}

bool YouTubeDriver::remoteGateOpen() const
{
    const bool available =
        hooks_.remoteCommandAvailable ? hooks_.remoteCommandAvailable() : MediaRemoteFallback::isAvailable();
    YouTubeBridgeLink* bridge = link();
    return available && bridge && !bridge->safariRecoveryStandsDown();
}

std::optional<QString> YouTubeDriver::remoteExpectedTitle(const std::optional<QString>& expectedVideoID) const
{
    const std::optional<QString> expected = normalizedVideo(expectedVideoID);
    YouTubeBridgeLink* bridge = link();
    if (const std::optional<YouTubeTabState> s = bridge ? bridge->lastState() : std::nullopt) {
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
    qint64 confirmationBaseline = baseline;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        Ack ack = co_await sendAwaitAckWithRetry(command, 5.0, 0.18, false, run);
        if (run.gone()) {
            co_return;
        }
        applyAck(ack);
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
            if (again && (again->ok || (again->state && again->state->playing))) {
                clearTransientLoading(false);
                co_return;
            }
        }
        bridge = link();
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
        pollTabState();
        if (playing()) {
            co_return;
        }
        co_await transportAndConfirm(true, QStringLiteral("resume-after-") + reason + suffix, false, std::nullopt,
                                     false, run);
        if (run.gone() || playing()) {
            co_return;
        }
    }
}

// ---------------------------------------------------------------- display

void YouTubeDriver::followTabStates()
{
    YouTubeController* c = controller();
    if (!c || followed_ == c) {
        return;
    }
    QObject::disconnect(following_);
    followed_ = c;
    following_ = c->subscribeToState(c, [this](const YouTubeTabState& state) { applyTabState(state); });
}

void YouTubeDriver::applyTabState(const YouTubeTabState& state)
{
    if (!YouTubeURLPolicy::isYouTubeURL(state.url)) {
        return;
    }
    Policy::record(history_, state.url);
    if (!host().isSelected()) {
        return;
    }
    // The tab's reading, as the display shows a song: its title, channel,
    // address, play state and position.
    PlayerState shown = host().displayState();
    const QString title = TitleCleaner::cleanYouTubeTitle(state.title);
    shown.track = title.isEmpty() ? state.title.trimmed() : title;
    shown.artist = TitleCleaner::cleanYouTubeArtist(state.channel);
    shown.url = state.url;
    shown.state = word(state.playing);
    shown.position = state.currentTime;
    shown.duration = state.duration;
    shown.updated = host().clock().nowMs();
    shown.pending = false;
    shown.metaLoading = false;
    if (trackTransitionLoading_) {
        finishTrackTransition();
    }
    host().publish(shown);
}

void YouTubeDriver::pollTabState()
{
    YouTubeBridgeLink* bridge = link();
    if (const std::optional<YouTubeTabState> s = bridge ? bridge->lastState() : std::nullopt) {
        applyTabState(*s);
    }
}

void YouTubeDriver::showPending()
{
    PlayerState shown = host().displayState();
    if (!shown.pending) {
        shown.pending = true;
        host().show(shown);
    }
}

void YouTubeDriver::clearTransientLoading(bool forceMetaClear)
{
    PlayerState shown = host().displayState();
    if (!shown.pending && !(forceMetaClear && shown.metaLoading)) {
        return;
    }
    shown.pending = false;
    if (forceMetaClear) {
        shown.metaLoading = false;
    }
    host().show(shown);
}

void YouTubeDriver::beginTrackTransition(const QString& reason)
{
    trackTransitionLoading_ = true;
    trackTransitionSoftTimedOut_ = false;
    PlayerState shown = host().displayState();
    shown.pending = true;
    shown.metaLoading = true;
    if (shown.track.trimmed().isEmpty()) {
        shown.track = QStringLiteral("Loading...");
    }
    host().show(shown);
    logLine(QStringLiteral("youtube track transition begin reason=") + reason);
}

void YouTubeDriver::finishTrackTransition()
{
    trackTransitionLoading_ = false;
    trackTransitionSoftTimedOut_ = false;
}

void YouTubeDriver::showControlMessage(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    controlMessage_ = trimmed;
    host().statusInputsChanged();
    controlMessageExpiry_ = host().clock().after(std::chrono::seconds(4), [this] {
        controlMessage_.reset();
        host().statusInputsChanged();
    });
}

void YouTubeDriver::clearControlMessage()
{
    controlMessageExpiry_.cancel();
    if (controlMessage_) {
        controlMessage_.reset();
        host().statusInputsChanged();
    }
}

void YouTubeDriver::showNotConnected(bool asleep)
{
    if (asleep) {
        host().showTransientStatus(
            StatusDisplay{QStringLiteral("YouTube tab is asleep"), QStringLiteral("Click the tab in Safari once"),
                          std::nullopt, false});
        return;
    }
    // With Chromium as the browser its own lines say what is missing.
    YouTubeBridgeLink* bridge = link();
    if (bridge && bridge->safariRecoveryStandsDown()) {
        return;
    }
    host().showTransientStatus(StatusDisplay{QStringLiteral("YouTube isn't connected"),
                                             QStringLiteral("Open YouTube and play to continue"),
                                             StatusDisplay::OpenAction::openYouTube, false});
}

} // namespace larkspin
