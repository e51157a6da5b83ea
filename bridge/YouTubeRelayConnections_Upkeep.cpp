/*
 * Runs a repeating coroutine that judges whether the bridge is ready, nudges Safari when no relay
 * counts for upkeep, and drops relays after repeated failed probes. A pass takes its verdict from
 * the age of the last state and the last pong, and pings through probeReady when those do not
 * settle it. Pings and admission waits are kept in maps by id or key; an answer, a timeout or a
 * stop removes the entry before resolving it, so each wait is settled once. Coroutines check the
 * stop token after a suspension before touching members again.
 */
#include "bridge/YouTubeRelayConnections.h"

#include "bridge/RelayConnection.h"
#include "bridge/SafariExtensionMessaging.h"
#include "bridge/SafariExtensionRegistration.h"
#include "bridge/YouTubeBridgeState.h"
#include "bridge/YouTubeBridgeToken.h"
#include "bridge/YouTubeSafariSide.h"

namespace larkspin {

using namespace std::chrono_literals;

using Status = YouTubeBridgeStatus;

namespace {

constexpr Clock::Duration kUpkeepBeat = 4s;

} // namespace

// --- maintenance loop

void YouTubeRelayConnections::startMaintenanceLoop()
{
    if (maintenanceRunning_) {
        return;
    }
    // Set before the call because a QCoro task starts at once: the first pass runs up to its first
    // suspension inside this function.
    maintenanceRunning_ = true;
    auto loop = maintenanceLoop(); // runs on after the handle goes
}

QCoro::Task<> YouTubeRelayConnections::maintenanceLoop()
{
    // This copy lives in the coroutine frame, so the checks after a suspension read no member of
    // the object.
    const std::stop_token lifetime = stop_;
    const auto stop = stop_;
    while (!lifetime.stop_requested() && !stop.stop_requested()) {
        const qint64 passAt = clock_.nowMs();
        co_await maintenancePass();
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (upkeepCanSleep()) {
            // Idle without a relay: no pass until one is admitted, and then on
            // the 4 s beat the passes would have kept (one due now runs now).
            if (!co_await awaitAdmission(std::nullopt)) {
                co_return;
            }
            const qint64 beat = kUpkeepBeat.count();
            // With a pass at 0 and a relay admitted at 9,500 ms, 1,500 ms of the beat are used and
            // the sleep is 2,500 ms, to 12,000. At exactly 8,000 the outer remainder turns 4,000
            // into 0.
            co_await clock_.sleep(Clock::Duration((beat - (clock_.nowMs() - passAt) % beat) % beat), stop);
            continue;
        }
        co_await clock_.sleep(kUpkeepBeat, stop);
    }
}

bool YouTubeRelayConnections::upkeepCanSleep() const
{
    const auto& last = state_.lastState();
    const bool fresh = last && clock_.nowMs() - last->updatedAtMs <= 10'000;
    return !hasConnection() && !safariSide_.onSystem() && !fresh;
}

QCoro::Task<> YouTubeRelayConnections::maintenancePass()
{
    const std::stop_token lifetime = stop_;
    hooks_.loadSharedState(QStringLiteral("maintenance"));
    const qint64 now = clock_.nowMs();
    // -1 stands for no state at all; a state stamped ahead of the clock also comes out negative
    // and is not fresh.
    const qint64 age = state_.lastState() ? now - state_.lastState()->updatedAtMs : -1;
    const bool fresh = state_.lastState() && age >= 0 && age <= 10'000;
    if (fresh) {
        state_.setStatus(Status{true, true, true, state_.status().lastError});
    }
    if (!fresh && !hasConnectionForUpkeep()) {
        messaging_.dispatchAppConnectIfNeeded(false, QStringLiteral("maintenance"));
        messaging_.dispatchQueryStateFallback();
        requestState();
    }
    if (!hasConnectionForUpkeep()) {
        consecutiveMaintenanceProbeFailures_ = 0;
        co_return;
    }
    if (!state_.status().ready || clock_.nowMs() - state_.lastPongAtMs() > 20'000) {
        const bool ok = co_await probeReady(400ms);
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (ok) {
            consecutiveMaintenanceProbeFailures_ = 0;
        } else if (++consecutiveMaintenanceProbeFailures_ >= 3) {
            consecutiveMaintenanceProbeFailures_ = 0;
            cullDeadConnections(QStringLiteral("watchdog-probe-failed"));
        }
    } else {
        consecutiveMaintenanceProbeFailures_ = 0;
    }
}

// --- probes and state requests

QCoro::Task<bool> YouTubeRelayConnections::probeReady(Clock::Duration timeout)
{
    const std::stop_token lifetime = stop_;
    const auto stop = stop_;
    const qint64 start = clock_.nowMs();
    if (!registration_.registeredExtensionBundlePath()) {
        registration_.verifyRegisteredExtensionHostPath();
    }
    // Safari runs another copy's extension: this copy's cannot answer.
    if (registration_.extensionHostPathMismatch() && !hasConnection()) {
        co_return false;
    }
    // Taken before the stamp below is renewed, since the 700 ms check further down needs the gap
    // to the previous probe.
    const qint64 sinceLast = start - lastProbeAtMs_;
    if (sinceLast <= 299) {
        co_return state_.status().ready;
    }
    lastProbeAtMs_ = start;
    if (!hasConnection()) {
        messaging_.dispatchAppConnectIfNeeded(false, QStringLiteral("probe-no-conn"));
        messaging_.dispatchQueryStateFallback();
        // Only that nudge can bring a relay within the wait. Without Safari
        // there is nobody to wait for: a Chromium extension dials in on its
        // own, and its admission probes it.
        if (safariSide_.onSystem()) {
            // A 400 ms timeout allows 240 ms here; one of 200 ms would give 120 and is raised to
            // 150. The ping's own timeout comes on top.
            const qint64 limit = std::max<qint64>(static_cast<qint64>(0.6 * timeout.count()), 150);
            co_await awaitAdmission(Clock::Duration(limit));
            if (lifetime.stop_requested()) {
                co_return false;
            }
        }
    }
    // Asked for only after the wait, so a relay admitted meanwhile is found.
    RelayConnection* connection = hooks_.probeTarget();
    if (!connection) {
        co_return false;
    }
    if (state_.status().ready && start - state_.lastPongAtMs() < 25'000) {
        co_return true;
    }
    if (sinceLast < 700) {
        co_return state_.status().ready;
    }
    const QString id = bridgedetail::newIdentifier();
    auto ping = token_.frame(YouTubeBridgeMessageType::ping, clock_.nowMs());
    ping.id = id;
    ping.timestampMs = start;
    sendFrame(connection, ping);
    bridgedetail::OneShot<bool> answer;
    PendingPing pending;
    pending.done = answer.resolver();
    pending.timeout = clock_.after(std::max<Clock::Duration>(timeout, 50ms), [this, id] {
        if (auto node = pendingPings_.extract(id); !node.empty()) {
            node.mapped().done(false);
        }
    });
    pendingPings_.emplace(id, std::move(pending));
    co_return co_await answer;
}


QCoro::Task<bool> YouTubeRelayConnections::awaitAdmission(std::optional<Clock::Duration> limit)
{
    bridgedetail::OneShot<bool> admitted;
    const quint64 key = ++admissionKey_;
    // Registered before the stop callback is built: if stop was already requested, that callback
    // runs in its constructor and must find the entry.
    admissionWaiters_.emplace(key, admitted.resolver());
    Clock::TimerHandle timeout;
    if (limit) {
        timeout = clock_.after(*limit, [this, key] { settleAdmission(key, false); });
    }
    const std::stop_callback stopped(stop_, [this, key] { settleAdmission(key, false); });
    co_return co_await admitted;
}

void YouTubeRelayConnections::settleAdmission(quint64 key, bool admitted)
{
    // Timeout, stop and admission can compete for one key; whichever comes later finds no entry
    // and does nothing.
    if (auto node = admissionWaiters_.extract(key); !node.empty()) {
        node.mapped()(admitted);
    }
}

void YouTubeRelayConnections::announceAdmission()
{
    // The map is emptied first, so a resumed waiter that waits again registers in the new map, not
    // the one being walked.
    for (auto& [key, waiter] : std::exchange(admissionWaiters_, {})) {
        waiter(true);
    }
}

void YouTubeRelayConnections::failPendingPings()
{
    auto pending = std::exchange(pendingPings_, {});
    for (auto& [id, entry] : pending) {
        entry.timeout.cancel();
        entry.done(false);
    }
}

void YouTubeRelayConnections::resolvePing(const QString& id)
{
    // A pong that arrives after its timeout, or with an unknown id, is ignored.
    if (auto node = pendingPings_.extract(id); !node.empty()) {
        node.mapped().timeout.cancel();
        node.mapped().done(true);
    }
}

} // namespace larkspin
