/*
 * Answers whether the extension can be reached and whether a YouTube tab is open, and brings that
 * tab forward on request. ensureReady and reconnectExtensionIfNeeded call start() first, nudge
 * Safari when there is no relay, and use probeReady to test the link. hasAnyYouTubeTabOpen goes
 * from cheap evidence to dear: the last state, the remembered answer, a tab scan, then a state
 * request and a wait. What it learns goes into m_presence, from which later calls can answer
 * without scanning.
 */
#include "bridge/YouTubeSafariExtensionBridge.h"

#include "bridge/RelayConnection.h"
#include "bridge/SafariExtensionMessaging.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/YouTubeRelayConnections.h"
#include "bridge/YouTubeSafariSide.h"
#include "platform/linux/ProcessBrowserLauncher.h"

#include <QUrl>

namespace larkspin {

using namespace std::chrono_literals;
using bridgedetail::flag;

// --- readiness and tab presence

QCoro::Task<bool> YouTubeSafariExtensionBridge::ensureReady(Clock::Duration timeout)
{
    // A local copy of the token, so that after each wait the stop can be checked before any member
    // is read again.
    const std::stop_token lifetime = m_stop.get_token();
    const auto stop = m_stop.get_token();
    start();
    if (hasConnection() && (status().connected || status().ready)) {
        co_return true;
    }
    const qint64 deadline = m_clock.nowMs() + std::max<Clock::Duration>(timeout, 300ms).count();
    while (m_clock.nowMs() < deadline) {
        if (!hasConnection()) {
            m_safariMessaging->dispatchAppConnectIfNeeded(false, QStringLiteral("ensure-ready"));
            m_safariMessaging->dispatchQueryStateFallback();
            requestState();
        }
        if (hasConnection()) {
            const bool ok = co_await probeReady(350ms);
            if (lifetime.stop_requested()) {
                co_return false;
            }
            if (ok && status().ready) {
                co_return true;
            }
        }
        co_await m_clock.sleep(140ms, stop);
        if (lifetime.stop_requested()) {
            co_return false;
        }
        if (status().ready && hasConnection()) {
            co_return true;
        }
    }
    // When time runs out, a relay that is only connected still counts, although the loop held out
    // for ready.
    co_return hasConnection() && (status().connected || status().ready);
}

void YouTubeSafariExtensionBridge::reconnectExtensionIfNeeded()
{
    start();
    if (!m_relays->hasConnectionForUpkeep()) {
        m_safariMessaging->dispatchAppConnectIfNeeded(false, QStringLiteral("reconnect"));
        m_safariMessaging->dispatchQueryStateFallback();
    }
    requestState();
    [](YouTubeSafariExtensionBridge* self) -> QCoro::Task<> { co_await self->probeReady(600ms); }(this);
}

QCoro::Task<bool> YouTubeSafariExtensionBridge::hasAnyYouTubeTabOpen(qint64 cacheTTLms)
{
    const std::stop_token lifetime = m_stop.get_token();
    const qint64 entry = m_clock.nowMs();
    if (isChromeActive()) {
        // With Chrome active Safari is not scanned: a state at most 30 s old is the whole
        // evidence, and no state means no tab.
        co_return lastState() && entry - lastState()->updatedAtMs <= 30'000;
    }
    if (safariStandsDown()) {
        co_return false;
    }
    // A TTL of 0 or less skips all three shortcuts, the back-off included, and goes straight to
    // the scan.
    if (cacheTTLms >= 1) {
        if (lastState() && YouTubeBridgePolicy::looksLikeYouTubeURL(QUrl(lastState()->url))
            && entry - lastState()->updatedAtMs <= YouTubeBridgePolicy::presenceStateWindowMs(cacheTTLms)) {
            m_presence.learn(true, entry);
            co_return true;
        }
        if (m_presence.known && entry - m_presence.learntAtMs < std::max<qint64>(cacheTTLms, 500)) {
            co_return *m_presence.known;
        }
        if (entry < m_presence.noTabBackoffUntilMs) {
            co_return false;
        }
    }
    const auto scanned = co_await scanForYouTubeTabs();
    if (lifetime.stop_requested()) {
        co_return false;
    }
    if (scanned) {
        // Dated from entry, not from the end of the scan, so the time the scan took counts towards
        // the age of the answer.
        m_presence.learn(*scanned, entry);
        m_presence.noTabBackoffUntilMs = 0;
        co_return *scanned;
    }
    const qint64 t0 = m_clock.nowMs();
    requestState();
    // With no relay and no Safari nobody can answer the request: the answer
    // is what is known now.
    if (hasConnection() || m_safariSide->onSystem()) {
        co_await m_clock.sleep(900ms, m_stop.get_token());
        if (lifetime.stop_requested()) {
            co_return false;
        }
    }
    qint64 newest = lastState() ? lastState()->updatedAtMs : 0;
    if (playbackState()) {
        newest = std::max(newest, playbackState()->updatedAtMs);
    }
    const qint64 now = m_clock.nowMs();
    const bool answered = newest >= t0;
    // Without an answer, a state from the last two minutes still counts as a tab: one 90 s old
    // gives open, one 120 s old does not.
    const bool recent = now - newest < 120'000;
    const bool open = answered || recent;
    log(QStringLiteral("tab scan timeout; state-probe answered=%1 recent=%2 -> hasTab=%3")
            .arg(flag(answered), flag(recent), flag(open)));
    m_presence.learn(open, now);
    if (open) {
        m_presence.noTabBackoffUntilMs = 0;
        // The tab is only presumed open here, since nothing newer than the request came in, so it
        // gets an automatic wake, subject to the cooldown.
        if (!answered) {
            wakeYouTubeTab(false);
        }
    } else {
        m_presence.noTabBackoffUntilMs = now + 15'000;
    }
    co_return open;
}

// --- the tab, brought forward

void YouTubeSafariExtensionBridge::showYouTubeTabForPerson()
{
    // The browser that sent the last state decides; the active browser is asked only when no state
    // has named its source.
    const bool chromeSide =
        lastStateSource() ? *lastStateSource() == YouTubeBrowser::chrome : isChromeActive();
    if (!chromeSide) {
        if (safariIsRunning()) {
            openSafariApp();
        } else {
            log(QStringLiteral("Open YouTube: Safari is not running; nothing to bring forward"));
        }
        return;
    }
    RelayConnection* chrome = m_relays->chrome();
    if (!chrome) {
        log(QStringLiteral("Open YouTube: Chrome is not connected; nothing to bring forward"));
        return;
    }
    auto message = m_token.frame(YouTubeBridgeMessageType::command, m_clock.nowMs());
    message.id = bridgedetail::newIdentifier();
    message.command = YouTubeBridgeCommandName::showTab;
    // The last state may belong to a Safari tab, so its UUID is sent only if it is a known Chrome
    // tab. Otherwise the command goes out without a target.
    const QString uuid = lastState() ? lastState()->uuid.value_or(QString()) : QString();
    if (!uuid.isEmpty() && m_incoming->isChromeTab(uuid)) {
        message.targetUUID = uuid;
    }
    m_relays->sendFrame(chrome, message);
    const auto browser = m_settings.defaults
        ? YouTubeBrowserRouter::extensionBrowserBundleID(chromeBrowserBundleID(), *m_settings.defaults)
        : chromeBrowserBundleID();
    // The command is sent before this, so the tab is asked for even when no browser identifier is
    // known and no window can be raised.
    if (browser) {
        ProcessBrowserLauncher desktop;
        YouTubeBrowserRouter::bringRunningBrowserForward(*browser,
                                                         m_settings.browsers ? *m_settings.browsers : desktop);
    }
}

} // namespace larkspin
