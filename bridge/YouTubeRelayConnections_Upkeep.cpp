#include "bridge/YouTubeRelayConnections.h"

#include "bridge/RelayConnection.h"
#include "bridge/SafariExtensionMessaging.h"
#include "bridge/YouTubeBridgeCommands.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/YouTubeSafariSide.h"

namespace larkspin {

using namespace std::chrono_literals;

using Status = YouTubeSafariExtensionBridge::Status;

namespace {

constexpr Clock::Duration kUpkeepBeat = 4s;

} // namespace

// --- maintenance loop

void YouTubeRelayConnections::startMaintenanceLoop()
{
    if (maintenanceRunning_) {
        return;
    }
    maintenanceRunning_ = true;
    auto loop = maintenanceLoop(); // runs on after the handle goes
}

QCoro::Task<> YouTubeRelayConnections::maintenanceLoop()
{
    const std::stop_token lifetime = bridge_.m_stop.get_token();
    const auto stop = bridge_.m_stop.get_token();
    while (!lifetime.stop_requested() && !stop.stop_requested()) {
        const qint64 passAt = clock_.nowMs();
        if (bridge_.m_started) {
            co_await maintenancePass();
            if (lifetime.stop_requested()) {
                co_return;
            }
        }
        if (bridge_.m_started && upkeepCanSleep()) {
            // Idle without a relay: no pass until one is admitted, and then on
            // the 4 s beat the passes would have kept (one due now runs now).
            if (!co_await awaitAdmission(std::nullopt)) {
                co_return;
            }
            const qint64 beat = kUpkeepBeat.count();
            co_await clock_.sleep(Clock::Duration((beat - (clock_.nowMs() - passAt) % beat) % beat), stop);
            continue;
        }
        co_await clock_.sleep(kUpkeepBeat, stop);
    }
}

bool YouTubeRelayConnections::upkeepCanSleep() const
{
    const auto& last = bridge_.m_lastState;
    const bool fresh = last && clock_.nowMs() - last->updatedAtMs <= 10'000;
    return !hasConnection() && !bridge_.m_safariSide->onSystem() && !fresh;
}

QCoro::Task<> YouTubeRelayConnections::maintenancePass()
{
    const std::stop_token lifetime = bridge_.m_stop.get_token();
    bridge_.loadSharedStateFromDefaults(QStringLiteral("maintenance"));
    const qint64 now = clock_.nowMs();
    const qint64 age = bridge_.m_lastState ? now - bridge_.m_lastState->updatedAtMs : -1;
    const bool fresh = bridge_.m_lastState && age >= 0 && age <= 10'000;
    if (fresh) {
        bridge_.setStatus(Status{true, true, true, bridge_.m_status.lastError});
    }
    if (!fresh && !bridge_.hasConnectionForUpkeep()) {
        bridge_.m_safariMessaging->dispatchAppConnectIfNeeded(false, QStringLiteral("maintenance"));
        bridge_.m_safariMessaging->dispatchQueryStateFallback();
        requestState();
    }
    if (!bridge_.hasConnectionForUpkeep()) {
        consecutiveMaintenanceProbeFailures_ = 0;
        co_return;
    }
    if (!bridge_.m_status.ready || clock_.nowMs() - bridge_.m_lastPongAtMs > 20'000) {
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
    const std::stop_token lifetime = bridge_.m_stop.get_token();
    const auto stop = bridge_.m_stop.get_token();
    const qint64 start = clock_.nowMs();
    if (!bridge_.m_registration->registeredExtensionBundlePath()) {
        bridge_.m_registration->verifyRegisteredExtensionHostPath();
    }
    // Safari runs another copy's extension: this copy's cannot answer.
    if (bridge_.m_registration->extensionHostPathMismatch() && !hasConnection()) {
        co_return false;
    }
    const qint64 sinceLast = start - lastProbeAtMs_;
    if (sinceLast <= 299) {
        co_return bridge_.m_status.ready;
    }
    lastProbeAtMs_ = start;
    if (!hasConnection()) {
        bridge_.m_safariMessaging->dispatchAppConnectIfNeeded(false, QStringLiteral("probe-no-conn"));
        bridge_.m_safariMessaging->dispatchQueryStateFallback();
        // Only that nudge can bring a relay within the wait. Without Safari
        // there is nobody to wait for: a Chromium extension dials in on its
        // own, and its admission probes it.
        if (bridge_.m_safariSide->onSystem()) {
            const qint64 limit = std::max<qint64>(static_cast<qint64>(0.6 * timeout.count()), 150);
            co_await awaitAdmission(Clock::Duration(limit));
            if (lifetime.stop_requested()) {
                co_return false;
            }
        }
    }
    RelayConnection* connection = bridge_.m_commands->connectionForCommands();
    if (!connection) {
        co_return false;
    }
    if (bridge_.m_status.ready && start - bridge_.m_lastPongAtMs < 25'000) {
        co_return true;
    }
    if (sinceLast < 700) {
        co_return bridge_.m_status.ready;
    }
    const QString id = bridgedetail::newIdentifier();
    auto ping = bridge_.baseMessage(YouTubeBridgeMessageType::ping);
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
    admissionWaiters_.emplace(key, admitted.resolver());
    Clock::TimerHandle timeout;
    if (limit) {
        timeout = clock_.after(*limit, [this, key] { settleAdmission(key, false); });
    }
    const std::stop_callback stopped(bridge_.m_stop.get_token(), [this, key] { settleAdmission(key, false); });
    co_return co_await admitted;
}

void YouTubeRelayConnections::settleAdmission(quint64 key, bool admitted)
{
    if (auto node = admissionWaiters_.extract(key); !node.empty()) {
        node.mapped()(admitted);
    }
}

void YouTubeRelayConnections::announceAdmission()
{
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
    if (auto node = pendingPings_.extract(id); !node.empty()) {
        node.mapped().timeout.cancel();
        node.mapped().done(true);
    }
}

} // namespace larkspin
