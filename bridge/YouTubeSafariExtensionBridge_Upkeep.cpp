/*
 * Keeps the link to the extension alive, tests it with pings, and wakes or shows the YouTube tab.
 * A loop runs maintenancePass with four seconds between passes; a pass nudges Safari when there is
 * neither a relay nor a recent state, probes a quiet relay and culls connections after repeated
 * failures. probeReady does the pinging for the loop, for ensureReady and for
 * reconnectExtensionIfNeeded, and its time stamps limit how often they ping. The wake methods
 * share a cooldown stamp, so that one wake can hold back the next.
 */
#include "bridge/SafariScriptBuilder.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/YouTubeSafariExtensionBridge_Private.h"
#include "platform/linux/ProcessBrowserLauncher.h"

#include <QPointer>

namespace larkspin {

using namespace std::chrono_literals;
using bridgedetail::flag;

// --- maintenance loop

void YouTubeSafariExtensionBridge::startMaintenanceLoop()
{
    if (m_maintenanceRunning) {
        return;
    }
    // Set before the loop is called, because a QCoro task runs at once up to its first suspension,
    // and a nested call in that stretch must find the flag up.
    m_maintenanceRunning = true;
    auto loop = maintenanceLoop(); // runs on after the handle goes
}

QCoro::Task<> YouTubeSafariExtensionBridge::maintenanceLoop()
{
    const std::stop_token lifetime = m_stop.get_token();
    const auto stop = m_stop.get_token();
    while (!lifetime.stop_requested() && !stop.stop_requested()) {
        // Before m_started is set the loop idles instead of ending, so a later start is picked up
        // at the next turn, within about four seconds.
        if (m_started) {
            co_await maintenancePass();
            if (lifetime.stop_requested()) {
                co_return;
            }
        }
        co_await m_clock.sleep(4s, stop);
    }
}

QCoro::Task<> YouTubeSafariExtensionBridge::maintenancePass()
{
    const std::stop_token lifetime = m_stop.get_token();
    const qint64 now = m_clock.nowMs();
    const qint64 age = m_lastState ? now - m_lastState->updatedAtMs : -1;
    // A state dated ahead of the clock has a negative age and is not fresh; neither is a missing
    // one, whose age is set to -1.
    const bool fresh = m_lastState && age >= 0 && age <= 10'000;
    if (fresh) {
        setStatus(Status{true, true, true, m_status.lastError});
    }
    // A fresh state shows the extension is alive even with no relay, so the nudge is kept for when
    // both are missing.
    if (!fresh && !hasConnectionForUpkeep()) {
        dispatchAppConnectIfNeeded(false, QStringLiteral("maintenance"));
        dispatchQueryStateFallback();
        requestState();
    }
    // Failures are counted against a relay that is there. With none left the count starts over, so
    // a new relay does not inherit the old one's misses.
    if (!hasConnectionForUpkeep()) {
        m_consecutiveMaintenanceProbeFailures = 0;
        co_return;
    }
    // A pong older than 20 s calls for a probe, but probeReady accepts one up to 25 s old while
    // the status is ready. At 22 s the probe therefore succeeds without a ping; from 25 s on it
    // has to send one.
    if (!m_status.ready || m_clock.nowMs() - m_lastPongAtMs > 20'000) {
        const bool ok = co_await probeReady(400ms);
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (ok) {
            // One lost ping is forgiven: only the third failed probe in a row culls. The count
            // then returns to 0, so another cull takes three more failures.
            m_consecutiveMaintenanceProbeFailures = 0;
        } else if (++m_consecutiveMaintenanceProbeFailures >= 3) {
            m_consecutiveMaintenanceProbeFailures = 0;
            cullDeadConnections(QStringLiteral("watchdog-probe-failed"));
        }
    } else {
        m_consecutiveMaintenanceProbeFailures = 0;
    }
}

// --- probes and state requests

QCoro::Task<bool> YouTubeSafariExtensionBridge::probeReady(Clock::Duration timeout)
{
    const std::stop_token lifetime = m_stop.get_token();
    const auto stop = m_stop.get_token();
    const qint64 start = m_clock.nowMs();
    const qint64 sinceLast = start - m_lastProbeAtMs;
    // Calls less than 300 ms after the last stamped probe get the current status. The stamp below
    // is set before any wait, so a second caller arriving while the first has just begun waiting
    // for a relay is turned away here too.
    if (sinceLast <= 299) {
        co_return m_status.ready;
    }
    m_lastProbeAtMs = start;
    if (!hasConnection()) {
        dispatchAppConnectIfNeeded(false, QStringLiteral("probe-no-conn"));
        dispatchQueryStateFallback();
        const qint64 waitStart = m_clock.nowMs();
        // Waiting for a relay may use 60 % of the timeout, but at least 150 ms: 400 ms gives 240,
        // while 200 ms would give 120 and is raised to 150. The ping further down gets the full
        // timeout again, so a call can last longer than the timeout it was given.
        const qint64 limit = std::max<qint64>(static_cast<qint64>(0.6 * timeout.count()), 150);
        while (!hasConnection() && m_clock.nowMs() - waitStart < limit) {
            co_await m_clock.sleep(50ms, stop);
            if (lifetime.stop_requested()) {
                co_return false;
            }
        }
    }
    Connection* connection = connectionForCommands();
    if (!connection) {
        co_return false;
    }
    // A recent pong stands in for a new ping, so callers that ask often while the link is healthy
    // cost no traffic.
    if (m_status.ready && start - m_lastPongAtMs < 25'000) {
        co_return true;
    }
    // sinceLast was measured on entry, against the previous stamp, so the wait above does not
    // lengthen it. A call 500 ms after the last probe gets the current status and sends nothing.
    if (sinceLast < 700) {
        co_return m_status.ready;
    }
    const QString id = bridgedetail::newIdentifier();
    auto ping = baseMessage(YouTubeBridgeMessageType::ping);
    ping.id = id;
    ping.timestampMs = start;
    sendFrame(connection, ping);
    bridgedetail::OneShot<bool> answer;
    PendingPing pending;
    pending.done = answer.resolver();
    // The timer answers false only if the ping's entry is still in the map, and takes it out in
    // the same step. Once the entry is gone, a late timer finds nothing and does nothing. It looks
    // the entry up by id, not by reference, since the map may have changed by then.
    pending.timeout = m_clock.after(std::max<Clock::Duration>(timeout, 50ms), [this, id] {
        if (auto node = m_pendingPings.extract(id); !node.empty()) {
            node.mapped().done(false);
        }
    });
    m_pendingPings.emplace(id, std::move(pending));
    co_return co_await answer;
}

QCoro::Task<bool> YouTubeSafariExtensionBridge::ensureReady(Clock::Duration timeout)
{
    const std::stop_token lifetime = m_stop.get_token();
    const auto stop = m_stop.get_token();
    start();
    if (hasConnection() && (m_status.connected || m_status.ready)) {
        co_return true;
    }
    // A timeout under 300 ms is raised to 300, so a caller that passes 0 still gets a try at
    // waking the extension and probing it.
    const qint64 deadline = m_clock.nowMs() + std::max<Clock::Duration>(timeout, 300ms).count();
    while (m_clock.nowMs() < deadline) {
        if (!hasConnection()) {
            dispatchAppConnectIfNeeded(false, QStringLiteral("ensure-ready"));
            dispatchQueryStateFallback();
            requestState();
        }
        if (hasConnection()) {
            const bool ok = co_await probeReady(350ms);
            if (lifetime.stop_requested()) {
                co_return false;
            }
            if (ok && m_status.ready) {
                co_return true;
            }
        }
        co_await m_clock.sleep(140ms, stop);
        if (lifetime.stop_requested()) {
            co_return false;
        }
        // The status can turn ready during the sleep without a probe of this loop, so it is looked
        // at again before the next round.
        if (m_status.ready && hasConnection()) {
            co_return true;
        }
    }
    co_return hasConnection() && (m_status.connected || m_status.ready);
}

void YouTubeSafariExtensionBridge::reconnectExtensionIfNeeded()
{
    start();
    if (!hasConnectionForUpkeep()) {
        dispatchAppConnectIfNeeded(false, QStringLiteral("reconnect"));
        dispatchQueryStateFallback();
    }
    requestState();
    // The probe runs on after this method returns and its answer is dropped. The bridge goes in as
    // a parameter because a coroutine copies its parameters into its own frame, while a capture
    // would stay in the lambda object, which is gone after this statement.
    [](YouTubeSafariExtensionBridge* self) -> QCoro::Task<> { co_await self->probeReady(600ms); }(this);
}

QCoro::Task<bool> YouTubeSafariExtensionBridge::hasAnyYouTubeTabOpen(qint64 cacheTTLms)
{
    const std::stop_token lifetime = m_stop.get_token();
    const qint64 entry = m_clock.nowMs();
    if (isChromeActive()) {
        co_return m_lastState && entry - m_lastState->updatedAtMs <= 30'000;
    }
    if (safariStandsDown()) {
        co_return false;
    }
    if (cacheTTLms >= 1) {
        // A state from a page that is not YouTube proves nothing about a tab, so both its URL and
        // its age must pass.
        if (m_lastState && YouTubeBridgePolicy::looksLikeYouTubeURL(QUrl(m_lastState->url))
            && entry - m_lastState->updatedAtMs <= YouTubeBridgePolicy::presenceStateWindowMs(cacheTTLms)) {
            m_cachedHasYouTubeTab = true;
            m_lastTabPresenceCheckAtMs = entry;
            co_return true;
        }
        // The optional is tested for having a value, not for being true, so a remembered "no tab"
        // is returned as well. The window is at least 500 ms: a TTL of 100 is treated as 500.
        if (m_cachedHasYouTubeTab && entry - m_lastTabPresenceCheckAtMs < std::max<qint64>(cacheTTLms, 500)) {
            co_return *m_cachedHasYouTubeTab;
        }
        if (entry < m_noTabBackoffUntilMs) {
            co_return false;
        }
    }
    const auto scanned = co_await scanForYouTubeTabs();
    if (lifetime.stop_requested()) {
        co_return false;
    }
    // A finished scan is final whichever way it went, and it ends the back-off. The state request
    // below is only for a scan that gave no answer.
    if (scanned) {
        m_cachedHasYouTubeTab = *scanned;
        m_lastTabPresenceCheckAtMs = entry;
        m_noTabBackoffUntilMs = 0;
        co_return *scanned;
    }
    const qint64 t0 = m_clock.nowMs();
    requestState();
    co_await m_clock.sleep(900ms, m_stop.get_token());
    if (lifetime.stop_requested()) {
        co_return false;
    }
    qint64 newest = m_lastState ? m_lastState->updatedAtMs : 0;
    if (m_playbackState) {
        newest = std::max(newest, m_playbackState->updatedAtMs);
    }
    const qint64 now = m_clock.nowMs();
    // t0 was read just before the request, so a state dated t0 or later arrived after asking.
    // Either kind of state will do, hence the newer of the two dates.
    const bool answered = newest >= t0;
    const bool recent = now - newest < 120'000;
    const bool open = answered || recent;
    log(QStringLiteral("tab scan timeout; state-probe answered=%1 recent=%2 -> hasTab=%3")
            .arg(flag(answered), flag(recent), flag(open)));
    m_cachedHasYouTubeTab = open;
    m_lastTabPresenceCheckAtMs = now;
    if (open) {
        m_noTabBackoffUntilMs = 0;
        if (!answered) {
            wakeYouTubeTab(false);
        }
    } else {
        // Spares the next calls a scan and a 900 ms wait: for 15 s those with a TTL of 1 or more
        // return false early, unless a YouTube state arrives.
        m_noTabBackoffUntilMs = now + 15'000;
    }
    co_return open;
}

// --- tab wake and intended video

void YouTubeSafariExtensionBridge::wakeYouTubeTab(bool userInitiated)
{
    if (safariStandsDown()) {
        log(QStringLiteral("wakeYouTubeTab skipped (Chrome is the YouTube browser)"));
        return;
    }
    if (!safariIsRunning()) {
        log(QStringLiteral("wakeYouTubeTab skipped — Safari is not running"));
        return;
    }
    const qint64 now = m_clock.nowMs();
    if (now - m_lastFocusWakeAtMs < kFocusWakeCooldownMs) {
        if (!userInitiated) {
            log(QStringLiteral("wake suppressed (cooldown)"));
            return;
        }
        log(QStringLiteral("wake proceeding (user-initiated, cooldown bypassed)"));
    }
    // Stamped before the script runs and whatever its outcome, so a failed wake uses up the
    // cooldown too. A user's wake passes the cooldown but also renews it for the automatic ones.
    m_lastFocusWakeAtMs = now;
    QString target = QStringLiteral("u");
    if (const auto intended = freshIntendedVideoURL()) {
        target = SafariScriptBuilder::quoted(*intended);
        log(QStringLiteral("wakeYouTubeTab reloading to the requested video, not the tab's stale URL"));
    }
    QPointer self(this);
    m_safariMessenger->runAppleScript(SafariScriptBuilder::wakeScript(target), std::chrono::seconds(10),
                                      [self](Result<void> r) {
                                          if (self && !r) {
                                              self->log(QStringLiteral("wakeYouTubeTab applescript error=")
                                                        + r.error().message);
                                          }
                                      });
}

void YouTubeSafariExtensionBridge::wakeYouTubeTabRestoringAutoplayCredit()
{
    if (safariStandsDown()) {
        log(QStringLiteral("autoplay-credit wake skipped (Chrome is the YouTube browser)"));
        return;
    }
    if (!safariIsRunning()) {
        log(QStringLiteral("autoplay-credit wake skipped — Safari is not running"));
        return;
    }
    const qint64 now = m_clock.nowMs();
    if (m_creditWakeArmedAtMs > 0 && now - m_creditWakeArmedAtMs <= 45'000) {
        // The cooldown counts only wakes made since the last arming. Armed at 100'000 with a wake
        // at 101'000, a call at 105'000 is suppressed; armed again at 106'000, a call at 106'500
        // goes through, because the last wake is older than the arming.
        if (m_lastAutoplayCreditWakeAtMs >= m_creditWakeArmedAtMs && now - m_lastAutoplayCreditWakeAtMs < 8'000) {
            log(QStringLiteral("autoplay-credit wake suppressed (cooldown)"));
            return;
        }
        m_lastAutoplayCreditWakeAtMs = now;
        // Also starts the cooldown of wakeYouTubeTab, so an automatic wake does not follow right
        // behind.
        m_lastFocusWakeAtMs = now;
        log(QStringLiteral(
            "autoplay-credit wake: fronting is banned (doctrine) — surfacing autoplay-blocked guidance instead"));
        return;
    }
    log(QStringLiteral("autoplay-credit wake suppressed (no armed user gesture)"));
}

void YouTubeSafariExtensionBridge::armCreditWake(const QString& reason)
{
    m_creditWakeArmedAtMs = m_clock.nowMs();
    log(QStringLiteral("autoplay-credit wake armed reason=") + reason);
}

void YouTubeSafariExtensionBridge::noteIntendedVideoURL(const QString& url)
{
    const QString trimmed = url.trimmed();
    // Blank input leaves the earlier video and its date in place; it does not clear them.
    if (trimmed.isEmpty()) {
        return;
    }
    m_intendedVideoURL = trimmed;
    m_intendedVideoAtMs = m_clock.nowMs();
}

std::optional<QString> YouTubeSafariExtensionBridge::freshIntendedVideoURL() const
{
    // Valid for just under ten minutes: an age of 599'999 ms passes, 600'000 does not. Reading
    // does not use the URL up, so several wakes can go to the same video.
    if (m_intendedVideoURL.isEmpty() || m_clock.nowMs() - m_intendedVideoAtMs > 599'999) {
        return std::nullopt;
    }
    return m_intendedVideoURL;
}

void YouTubeSafariExtensionBridge::showYouTubeTabForPerson()
{
    const bool chromeSide =
        m_lastStateSource ? *m_lastStateSource == YouTubeBrowser::chrome : isChromeActive();
    if (!chromeSide) {
        if (safariIsRunning()) {
            openSafariApp();
        } else {
            log(QStringLiteral("Open YouTube: Safari is not running; nothing to bring forward"));
        }
        return;
    }
    if (!m_chrome) {
        log(QStringLiteral("Open YouTube: Chrome is not connected; nothing to bring forward"));
        return;
    }
    auto message = baseMessage(YouTubeBridgeMessageType::command);
    message.id = bridgedetail::newIdentifier();
    message.command = YouTubeBridgeCommandName::showTab;
    const QString uuid = m_lastState ? m_lastState->uuid.value_or(QString()) : QString();
    if (!uuid.isEmpty() && m_chromeTabUUIDs.contains(uuid)) {
        message.targetUUID = uuid;
    }
    sendFrame(m_chrome.get(), message);
    const auto browser = m_settings.defaults
        ? YouTubeBrowserRouter::extensionBrowserBundleID(m_chromeBrowserBundleID, *m_settings.defaults)
        : m_chromeBrowserBundleID;
    if (browser) {
        // Stands in when the settings bring no launcher of their own; it lives only for this call.
        ProcessBrowserLauncher desktop;
        YouTubeBrowserRouter::bringRunningBrowserForward(*browser,
                                                         m_settings.browsers ? *m_settings.browsers : desktop);
    }
}

} // namespace larkspin
