#include "bridge/SafariScriptBuilder.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeSafariExtensionBridge_Private.h"
#include "core/AppNotifications.h"

#include <QPointer>

namespace larkspin {

using namespace std::chrono_literals;
using bridgedetail::flag;

namespace {

const QString kChrome = QStringLiteral("chrome");
const QString kSafari = QStringLiteral("safari");
constexpr qint64 kOldestWorkingPageScript = 16;

QString trimmedUUID(const YouTubeTabState& state)
{
    return state.uuid.value_or(QString()).trimmed();
}

// Greater time stamp wins; on a tie the uuid that sorts last.
bool newer(const YouTubeTabState& a, const YouTubeTabState& b)
{
    if (a.updatedAtMs != b.updatedAtMs) {
        return a.updatedAtMs > b.updatedAtMs;
    }
    return a.uuid.value_or(QString()) > b.uuid.value_or(QString());
}

} // namespace

void YouTubeSafariExtensionBridge::handleIncoming(const YouTubeBridgeMessage& message,
                                                  const std::optional<QString>& source, Connection* connection)
{
    if (!tokenMatches(message.token)) {
        return; // dropped without a trace
    }
    const qint64 now = m_clock.nowMs();
    if (connection && m_chrome && connection == m_chrome.get()) {
        m_chromeLastHeardAtMs = now;
    }
    switch (message.type) {
    case YouTubeBridgeMessageType::commandAck:
        if (message.ack) {
            handleCommandAck(*message.ack, source, connection);
        }
        return;
    case YouTubeBridgeMessageType::stateUpdate:
        if (message.state) {
            handleStateUpdate(*message.state, source, connection);
        }
        return;
    case YouTubeBridgeMessageType::error: {
        const auto text = message.message ? std::optional<QString>(message.message->left(512)) : std::nullopt;
        setStatus(Status{m_status.extensionEnabled, m_status.connected, m_status.ready, text});
        if (text && !text->isEmpty()) {
            log(QStringLiteral("extension error (%1)").arg(*text));
            appendRecentEvent(QStringLiteral("error ") + *text);
        }
        return;
    }
    case YouTubeBridgeMessageType::pong: {
        m_lastPongAtMs = now;
        setStatus(Status{m_status.extensionEnabled, m_status.connected, true, m_status.lastError});
        appendRecentEvent(QStringLiteral("pong id=") + message.id.value_or(QStringLiteral("-")).left(128));
        if (message.id) {
            if (auto node = m_pendingPings.extract(*message.id); !node.empty()) {
                node.mapped().timeout.cancel();
                node.mapped().done(true);
            }
        }
        return;
    }
    default:
        return;
    }
}

void YouTubeSafariExtensionBridge::handleCommandAck(const YouTubeCommandAck& raw, const std::optional<QString>& source,
                                                    Connection* connection)
{
    // Sanitised like every tab state: the texts reach logs and the display.
    YouTubeCommandAck ack = raw;
    ack.commandId = ack.commandId.left(128);
    if (ack.error) {
        ack.error = ack.error->left(512);
    }
    if (ack.state) {
        ack.state = ack.state->sanitized();
    }
    const qint64 now = m_clock.nowMs();
    setStatus(Status{m_status.extensionEnabled, m_status.connected, true, m_status.lastError});
    m_lastPongAtMs = now;
    m_lastCommandAck = ack;
    emit lastCommandAckChanged();
    if (source == kChrome) {
        noteChromeTabUUID(ack.state ? ack.state->uuid : std::nullopt);
        if (ack.state) {
            noteChromeTabReported();
        }
    }
    if (ack.state && shouldAcceptIncomingState(*ack.state)) {
        const auto e = effectiveState(*ack.state, source.value_or(kSafari), connection);
        publishState(e, source == kChrome ? YouTubeBrowser::chrome : YouTubeBrowser::safari);
        if (!trimmedUUID(e).isEmpty()) {
            m_lastKnownActiveTargetUUID = trimmedUUID(e);
        }
        m_cachedHasYouTubeTab = true;
        m_lastTabPresenceCheckAtMs = now;
        logIncomingStateIfNeeded(e);
    }
    appendRecentEvent(QStringLiteral("ack id=%1 ok=%2 seq=%3").arg(ack.commandId, flag(ack.ok)).arg(ack.seq));
    if (auto node = m_pendingAcks.extract(ack.commandId); !node.empty()) {
        node.mapped().timeout.cancel();
        node.mapped().fallback.cancel();
        node.mapped().done(ack);
    }
    if (ack.ok) {
        setStatus(Status{m_status.extensionEnabled, m_status.connected, m_status.ready, std::nullopt});
    } else if (ack.error && !ack.error->isEmpty()) {
        setStatus(Status{m_status.extensionEnabled, m_status.connected, m_status.ready, ack.error});
        log(QStringLiteral("commandAck fail id=%1 error=%2").arg(ack.commandId, *ack.error));
        if (ack.error->contains(QStringLiteral("autoplay-blocked"))) {
            wakeYouTubeTabRestoringAutoplayCredit();
        }
    }
}

void YouTubeSafariExtensionBridge::publishState(const YouTubeTabState& state, YouTubeBrowser from)
{
    m_lastState = state;
    m_lastStateSource = from;
    m_playbackState = YouTubeBridgePolicy::mapPlaybackState(state);
    emit lastStateChanged();
    emit playbackStateChanged();
}

void YouTubeSafariExtensionBridge::handleStateUpdate(const YouTubeTabState& raw, const std::optional<QString>& source,
                                                     Connection* connection)
{
    const YouTubeTabState s = raw.sanitized();
    if (source == kChrome && YouTubeBrowserPolicy::isChromeTabClosed(s.eventReason, YouTubeBrowser::chrome)) {
        chromeTabClosed(s);
        return;
    }
    if (!shouldAcceptIncomingState(s)) {
        return;
    }
    const QString src = source.value_or(kSafari);
    const QString active = m_activeCommandSource.value_or(kSafari);
    const YouTubeTabState e = effectiveState(s, src, connection);
    if (src == kChrome) {
        noteChromeTabUUID(e.uuid);
        noteChromeTabReported();
    }
    if (e.playing) {
        if (src == kSafari && m_intendedBrowser == YouTubeBrowser::chrome && !m_chrome) {
            log(QStringLiteral("intent back to safari: a Safari tab is playing and Chrome is gone"));
            m_intendedBrowser = YouTubeBrowser::safari;
        }
        if (src != active) {
            if (!m_lastState || !m_lastState->playing) {
                switchActiveSource(src, false);
            } else if (m_pendingSourceSwitch == src) {
                if (m_clock.nowMs() - m_sourceSwitchRequestedAtMs >= kSourceSwitchDebounceMs) {
                    switchActiveSource(src, true);
                }
            } else {
                m_pendingSourceSwitch = src;
                m_sourceSwitchRequestedAtMs = m_clock.nowMs();
            }
        }
    }
    if (src == active) {
        m_pendingSourceSwitch.reset();
    }
    const QString activeNow = m_activeCommandSource.value_or(kSafari);
    if (src == activeNow) {
        const qint64 now = m_clock.nowMs();
        setStatus(Status{m_status.extensionEnabled, m_status.connected, true, m_status.lastError});
        m_lastPongAtMs = now;
        publishState(e, src == kChrome ? YouTubeBrowser::chrome : YouTubeBrowser::safari);
        const QString uuid = trimmedUUID(e);
        // A paused tab never takes the target away from another tab.
        if (!uuid.isEmpty() && (e.playing || !m_lastKnownActiveTargetUUID)) {
            m_lastKnownActiveTargetUUID = uuid;
        }
        logIncomingStateIfNeeded(e);
        m_cachedHasYouTubeTab = true;
        m_lastTabPresenceCheckAtMs = now;
    }
    appendRecentEvent(QStringLiteral("state playing=%1 seq=%2 uuid=%3 source=%4 active=%5")
                          .arg(flag(e.playing))
                          .arg(e.seq)
                          .arg(e.uuid.value_or(QStringLiteral("-")), src, activeNow));
}

void YouTubeSafariExtensionBridge::switchActiveSource(const QString& src, bool debounced)
{
    log(QStringLiteral("active source switched to %1 (%2)")
            .arg(src, debounced ? QStringLiteral("playing state, debounced") : QStringLiteral("current source paused")));
    if (src == kChrome) {
        m_activeCommandSource = kChrome;
        m_intendedBrowser = YouTubeBrowser::chrome;
    } else {
        m_activeCommandSource.reset();
        m_intendedBrowser = YouTubeBrowser::safari;
    }
    m_pendingSourceSwitch.reset();
}

bool YouTubeSafariExtensionBridge::shouldAcceptIncomingState(const YouTubeTabState& state)
{
    const qint64 now = m_clock.nowMs();
    const QString reason = state.eventReason.value_or(QString()).trimmed().toLower();
    const QString origin = state.eventOrigin.value_or(QString()).trimmed().toLower();
    if (now < m_ignoreHeartbeatUntilMs && (reason == u"heartbeat" || reason == u"timeupdate")) {
        return false;
    }
    if (state.seq <= 0) {
        return false;
    }
    const QString key = YouTubeBridgePolicy::stateStreamKey(state);
    const qint64 updatedAt = state.updatedAtMs >= 1 ? state.updatedAtMs : 0;
    const qint64 latestSeq = m_latestSeqByStreamKey.value(key, 0);
    const qint64 latestUpdatedAt = m_latestUpdatedAtByStreamKey.value(key, 0);
    if (state.seq < latestSeq) {
        static const QStringList quick = {QStringLiteral("play"),  QStringLiteral("playing"), QStringLiteral("pause"),
                                          QStringLiteral("ended"), QStringLiteral("toggle"),  QStringLiteral("ack")};
        const qint64 allowance = (quick.contains(reason) || origin == u"command") ? 40 : 250;
        if (updatedAt <= latestUpdatedAt + allowance) {
            if (now - m_lastStaleStateDropLogAtMs >= 2'001) {
                m_lastStaleStateDropLogAtMs = now;
                log(QStringLiteral("drop stale state key=%1 seq=%2 latest=%3 reason=%4")
                        .arg(key)
                        .arg(state.seq)
                        .arg(latestSeq)
                        .arg(reason));
            }
            return false;
        }
        log(QStringLiteral("accept seq reset key=%1 seq=%2->%3 timeReset=true").arg(key).arg(latestSeq).arg(state.seq));
    }
    m_latestSeqByStreamKey.insert(key, state.seq);
    m_latestUpdatedAtByStreamKey.insert(key, updatedAt);
    return true;
}

YouTubeTabState YouTubeSafariExtensionBridge::effectiveState(const YouTubeTabState& state, const QString& source,
                                                             Connection* connection)
{
    if (source != kSafari || !connection || !m_safari.count(connection)) {
        return state;
    }
    const QString uuid = trimmedUUID(state);
    auto it = std::find_if(m_latestSafariStateByTab.begin(), m_latestSafariStateByTab.end(),
                           [&](const SafariStateRecord& r) { return r.connection == connection && r.tabUUID == uuid; });
    if (it != m_latestSafariStateByTab.end()) {
        it->state = state;
    } else {
        m_latestSafariStateByTab.push_back(SafariStateRecord{connection, uuid, state});
    }
    reloadStaleYouTubeTabsIfNeeded(state.csVersion);
    if (const auto best = bestSafariStateEntry()) {
        return best->state;
    }
    return state;
}

std::optional<YouTubeSafariExtensionBridge::SafariStateRecord> YouTubeSafariExtensionBridge::bestSafariStateEntry()
{
    const qint64 now = m_clock.nowMs();
    std::erase_if(m_latestSafariStateByTab, [&](const SafariStateRecord& r) {
        return !m_safari.count(r.connection) || r.state.updatedAtMs < now - 30'000;
    });
    std::vector<const SafariStateRecord*> candidates;
    for (const auto& r : m_latestSafariStateByTab) {
        if (now - r.state.updatedAtMs <= 12'000) {
            candidates.push_back(&r);
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    const QString followed = m_lastState ? trimmedUUID(*m_lastState) : QString();
    const QString target = m_lastKnownActiveTargetUUID.value_or(QString()).trimmed();
    const auto firstWith = [&](const QString& uuid, bool mustPlay) -> const SafariStateRecord* {
        if (uuid.isEmpty()) {
            return nullptr;
        }
        for (const auto* c : candidates) {
            if (c->state.uuid.value_or(QString()) == uuid && (!mustPlay || c->state.playing)) {
                return c;
            }
        }
        return nullptr;
    };
    const auto newest = [&](bool mustPlay) -> const SafariStateRecord* {
        const SafariStateRecord* best = nullptr;
        for (const auto* c : candidates) {
            if ((!mustPlay || c->state.playing) && (!best || newer(c->state, best->state))) {
                best = c;
            }
        }
        return best;
    };
    for (const auto* pick : {firstWith(followed, true), firstWith(target, true), newest(true),
                             firstWith(followed, false), firstWith(target, false), newest(false)}) {
        if (pick) {
            return *pick;
        }
    }
    return std::nullopt;
}

void YouTubeSafariExtensionBridge::chromeTabClosed(const YouTubeTabState& state)
{
    if (m_lastStateSource != YouTubeBrowser::chrome || !m_lastState) {
        return;
    }
    bool match = false;
    if (m_lastState->tabId && state.tabId) {
        match = *m_lastState->tabId == *state.tabId;
    } else {
        match = !m_lastState->uuid.value_or(QString()).isEmpty() && state.uuid && *state.uuid == *m_lastState->uuid;
    }
    if (!match) {
        return;
    }
    m_lastState.reset();
    m_playbackState.reset();
    emit lastStateChanged();
    emit playbackStateChanged();
    m_cachedHasYouTubeTab = false;
    m_lastTabPresenceCheckAtMs = m_clock.nowMs();
    if (state.uuid && m_lastKnownActiveTargetUUID == state.uuid) {
        clearTargetUUIDHint(QStringLiteral("chrome-tab-closed"));
    }
    const QString uuid = state.uuid.value_or(QStringLiteral("-"));
    const QString tab = state.tabId ? QString::number(*state.tabId) : QStringLiteral("-");
    log(QStringLiteral("chrome tab closed uuid=%1 tab=%2: no tab").arg(uuid, tab));
    appendRecentEvent(QStringLiteral("chrome tab closed uuid=") + uuid);
    emit m_notifications.chromeTabClosed();
}

void YouTubeSafariExtensionBridge::noteChromeTabReported()
{
    const qint64 previous = std::exchange(m_chromeLastTabStateAtMs, m_clock.nowMs());
    if (previous == 0) {
        emit chromeLinkChanged();
    }
}

void YouTubeSafariExtensionBridge::noteChromeTabUUID(const std::optional<QString>& uuid)
{
    const QString trimmed = uuid.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    if (m_chromeTabUUIDs.size() >= 64) {
        m_chromeTabUUIDs.clear();
    }
    m_chromeTabUUIDs.insert(trimmed);
}

void YouTubeSafariExtensionBridge::logIncomingStateIfNeeded(const YouTubeTabState& state)
{
    const qint64 now = m_clock.nowMs();
    const QString signature = QStringList{state.uuid.value_or(QString()),
                                          state.url,
                                          state.videoID.value_or(QString()),
                                          state.title,
                                          state.channel.value_or(QString()),
                                          state.playing ? QStringLiteral("1") : QStringLiteral("0")}
                                  .join(QLatin1Char('|'));
    if (signature == m_lastStateLogSignature && now - m_lastStateLogAtMs <= 15'000) {
        return;
    }
    m_lastStateLogSignature = signature;
    m_lastStateLogAtMs = now;
    log(QStringLiteral("state seq=%1 uuid=%2 video=%3 playing=%4 title=\"%5\" url=%6")
            .arg(state.seq)
            .arg(state.uuid.value_or(QStringLiteral("-")), state.videoID.value_or(QStringLiteral("-")),
                 flag(state.playing), state.title.trimmed(), state.url.trimmed()));
}

void YouTubeSafariExtensionBridge::reloadStaleYouTubeTabsIfNeeded(std::optional<qint64> reportedVersion)
{
    if (!reportedVersion || *reportedVersion >= kOldestWorkingPageScript || m_didReloadStaleContentScript) {
        return;
    }
    if (const auto best = bestSafariStateEntry(); best && best->state.playing) {
        if (!m_didLogDeferredStaleReload) {
            m_didLogDeferredStaleReload = true;
            log(QStringLiteral("content script stale (v%1); deferring tab reload until playback pauses")
                    .arg(*reportedVersion));
        }
        return;
    }
    m_didReloadStaleContentScript = true;
    log(QStringLiteral("content script stale (v%1 < v%2); reloading YouTube tab(s) once")
            .arg(*reportedVersion)
            .arg(kOldestWorkingPageScript));
    m_staleReload = m_clock.after(1200ms, [this] { reloadAllYouTubeTabs(); });
}

void YouTubeSafariExtensionBridge::reloadAllYouTubeTabs()
{
    if (safariStandsDown()) {
        log(QStringLiteral("reloadAllYouTubeTabs skipped (Chrome is the YouTube browser)"));
        return;
    }
    if (!safariIsRunning()) {
        log(QStringLiteral("reloadAllYouTubeTabs skipped — Safari is not running"));
        return;
    }
    QPointer self(this);
    m_safariMessenger->runAppleScript(SafariScriptBuilder::reloadAllScript(), std::chrono::seconds(10),
                                      [self](Result<void> r) {
                                          if (self && !r) {
                                              self->log(QStringLiteral("reloadAllYouTubeTabs applescript error=")
                                                        + r.error().message);
                                          }
                                      });
}

} // namespace larkspin
