#include "bridge/YouTubeIncomingFrames.h"

#include "bridge/RelayConnection.h"
#include "bridge/YouTubeBridgeCommands.h"
#include "bridge/YouTubeBridgeState.h"
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeRelayConnections.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/YouTubeSafariSide.h"
#include "core/AppNotifications.h"

namespace larkspin {

using bridgedetail::flag;
using bridgedetail::kChrome;
using bridgedetail::kSafari;

namespace {

QString trimmedUUID(const YouTubeTabState& state)
{
    return state.uuid.value_or(QString()).trimmed();
}

} // namespace

YouTubeIncomingFrames::YouTubeIncomingFrames(YouTubeSafariExtensionBridge& bridge)
    : bridge_(bridge)
{
}

void YouTubeIncomingFrames::handle(const YouTubeBridgeMessage& message, const std::optional<QString>& source,
                                   RelayConnection* connection)
{
    if (!bridge_.m_token.matches(message.token)) {
        return; // dropped without a trace
    }
    const qint64 now = bridge_.m_clock.nowMs();
    bridge_.m_relays->noteHeardFrom(connection);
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
        bridge_.m_state->setLastError(text);
        if (text && !text->isEmpty()) {
            bridge_.m_state->log(QStringLiteral("extension error (%1)").arg(*text));
            bridge_.m_state->appendRecentEvent(QStringLiteral("error ") + *text);
        }
        return;
    }
    case YouTubeBridgeMessageType::pong: {
        bridge_.m_state->noteAnsweredAt(now);
        markReady();
        bridge_.m_state->appendRecentEvent(QStringLiteral("pong id=") + message.id.value_or(QStringLiteral("-")).left(128));
        if (message.id) {
            bridge_.m_relays->resolvePing(*message.id);
        }
        return;
    }
    default:
        return;
    }
}

void YouTubeIncomingFrames::markReady()
{
    const auto& status = bridge_.m_state->status();
    bridge_.m_state->setStatus(YouTubeBridgeStatus{status.extensionEnabled, status.connected, true,
                                                           status.lastError});
}

void YouTubeIncomingFrames::handleCommandAck(const YouTubeCommandAck& raw, const std::optional<QString>& source,
                                             RelayConnection* connection)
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
    const qint64 now = bridge_.m_clock.nowMs();
    markReady();
    bridge_.m_state->noteAnsweredAt(now);
    bridge_.m_state->publishCommandAck(ack);
    if (source == kChrome) {
        noteChromeTabUUID(ack.state ? ack.state->uuid : std::nullopt);
        if (ack.state) {
            noteChromeTabReported();
        }
    }
    if (ack.state && bridge_.m_tabs->accept(*ack.state)) {
        const auto e = effectiveState(*ack.state, source.value_or(kSafari), connection);
        bridge_.m_state->publishState(e, source == kChrome ? YouTubeBrowser::chrome : YouTubeBrowser::safari);
        if (!trimmedUUID(e).isEmpty()) {
            bridge_.m_lastKnownActiveTargetUUID = trimmedUUID(e);
        }
        bridge_.m_cachedHasYouTubeTab = true;
        bridge_.m_lastTabPresenceCheckAtMs = now;
        bridge_.m_tabs->logIfNew(e);
    }
    bridge_.m_state->appendRecentEvent(
        QStringLiteral("ack id=%1 ok=%2 seq=%3").arg(ack.commandId, flag(ack.ok)).arg(ack.seq));
    bridge_.m_commands->settle(ack);
    if (ack.ok) {
        bridge_.m_state->setLastError(std::nullopt);
    } else if (ack.error && !ack.error->isEmpty()) {
        bridge_.m_state->setLastError(ack.error);
        bridge_.m_state->log(QStringLiteral("commandAck fail id=%1 error=%2").arg(ack.commandId, *ack.error));
        if (ack.error->contains(QStringLiteral("autoplay-blocked"))) {
            bridge_.wakeYouTubeTabRestoringAutoplayCredit();
        }
    }
}

void YouTubeIncomingFrames::handleStateUpdate(const YouTubeTabState& raw, const std::optional<QString>& source,
                                              RelayConnection* connection)
{
    const YouTubeTabState s = raw.sanitized();
    if (source == kChrome && YouTubeBrowserPolicy::isChromeTabClosed(s.eventReason, YouTubeBrowser::chrome)) {
        chromeTabClosed(s);
        return;
    }
    if (!bridge_.m_tabs->accept(s)) {
        return;
    }
    const QString src = source.value_or(kSafari);
    const QString active = bridge_.m_activeCommandSource.value_or(kSafari);
    const YouTubeTabState e = effectiveState(s, src, connection);
    if (src == kChrome) {
        noteChromeTabUUID(e.uuid);
        noteChromeTabReported();
    }
    if (e.playing) {
        if (src == kSafari && bridge_.m_intendedBrowser == YouTubeBrowser::chrome
            && !bridge_.m_relays->chrome()) {
            bridge_.m_state->log(QStringLiteral("intent back to safari: a Safari tab is playing and Chrome is gone"));
            bridge_.m_intendedBrowser = YouTubeBrowser::safari;
        }
        if (src != active) {
            if (!bridge_.m_state->lastState() || !bridge_.m_state->lastState()->playing) {
                switchActiveSource(src, false);
            } else if (pendingSourceSwitch_ == src) {
                if (bridge_.m_clock.nowMs() - sourceSwitchRequestedAtMs_ >= kSourceSwitchDebounceMs) {
                    switchActiveSource(src, true);
                }
            } else {
                pendingSourceSwitch_ = src;
                sourceSwitchRequestedAtMs_ = bridge_.m_clock.nowMs();
            }
        }
    }
    if (src == active) {
        pendingSourceSwitch_.reset();
    }
    const QString activeNow = bridge_.m_activeCommandSource.value_or(kSafari);
    if (src == activeNow) {
        const qint64 now = bridge_.m_clock.nowMs();
        markReady();
        bridge_.m_state->noteAnsweredAt(now);
        bridge_.m_state->publishState(e, src == kChrome ? YouTubeBrowser::chrome : YouTubeBrowser::safari);
        const QString uuid = trimmedUUID(e);
        // A paused tab never takes the target away from another tab.
        if (!uuid.isEmpty() && (e.playing || !bridge_.m_lastKnownActiveTargetUUID)) {
            bridge_.m_lastKnownActiveTargetUUID = uuid;
        }
        bridge_.m_tabs->logIfNew(e);
        bridge_.m_cachedHasYouTubeTab = true;
        bridge_.m_lastTabPresenceCheckAtMs = now;
    }
    bridge_.m_state->appendRecentEvent(QStringLiteral("state playing=%1 seq=%2 uuid=%3 source=%4 active=%5")
                                  .arg(flag(e.playing))
                                  .arg(e.seq)
                                  .arg(e.uuid.value_or(QStringLiteral("-")), src, activeNow));
}

void YouTubeIncomingFrames::switchActiveSource(const QString& src, bool debounced)
{
    bridge_.m_state->log(QStringLiteral("active source switched to %1 (%2)")
                    .arg(src, debounced ? QStringLiteral("playing state, debounced")
                                        : QStringLiteral("current source paused")));
    if (src == kChrome) {
        bridge_.m_activeCommandSource = kChrome;
        bridge_.m_intendedBrowser = YouTubeBrowser::chrome;
    } else {
        bridge_.m_activeCommandSource.reset();
        bridge_.m_intendedBrowser = YouTubeBrowser::safari;
    }
    pendingSourceSwitch_.reset();
}

YouTubeTabState YouTubeIncomingFrames::effectiveState(const YouTubeTabState& state, const QString& source,
                                                      RelayConnection* connection)
{
    if (source != kSafari || !connection || !bridge_.m_relays->isSafariRelay(connection)) {
        return state;
    }
    bridge_.m_tabs->noteSafari(connection, state);
    const auto best = bridge_.bestSafariStateEntry();
    bridge_.m_safariSide->reloadStaleTabsIfNeeded(state.csVersion, best && best->state.playing);
    if (best) {
        return best->state;
    }
    return state;
}

void YouTubeIncomingFrames::chromeTabClosed(const YouTubeTabState& state)
{
    if (bridge_.m_state->lastStateSource() != YouTubeBrowser::chrome || !bridge_.m_state->lastState()) {
        return;
    }
    bool match = false;
    if (bridge_.m_state->lastState()->tabId && state.tabId) {
        match = *bridge_.m_state->lastState()->tabId == *state.tabId;
    } else {
        const auto& followed = bridge_.m_state->lastState()->uuid;
        match = !followed.value_or(QString()).isEmpty() && state.uuid && *state.uuid == *followed;
    }
    if (!match) {
        return;
    }
    bridge_.m_state->clearState();
    bridge_.m_cachedHasYouTubeTab = false;
    bridge_.m_lastTabPresenceCheckAtMs = bridge_.m_clock.nowMs();
    if (state.uuid && bridge_.m_lastKnownActiveTargetUUID == state.uuid) {
        bridge_.clearTargetUUIDHint(QStringLiteral("chrome-tab-closed"));
    }
    const QString uuid = state.uuid.value_or(QStringLiteral("-"));
    const QString tab = state.tabId ? QString::number(*state.tabId) : QStringLiteral("-");
    bridge_.m_state->log(QStringLiteral("chrome tab closed uuid=%1 tab=%2: no tab").arg(uuid, tab));
    bridge_.m_state->appendRecentEvent(QStringLiteral("chrome tab closed uuid=") + uuid);
    emit bridge_.m_notifications.chromeTabClosed();
}

void YouTubeIncomingFrames::noteChromeTabReported()
{
    if (bridge_.m_relays->noteChromeTabReported()) {
        bridge_.m_state->announceChromeLinkChange();
    }
}

void YouTubeIncomingFrames::noteChromeTabUUID(const std::optional<QString>& uuid)
{
    const QString trimmed = uuid.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    if (bridge_.m_chromeTabUUIDs.size() >= 64) {
        bridge_.m_chromeTabUUIDs.clear();
    }
    bridge_.m_chromeTabUUIDs.insert(trimmed);
}

} // namespace larkspin
