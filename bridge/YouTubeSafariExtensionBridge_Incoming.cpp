/*
 * Turns messages from admitted extension connections into the bridge's view of playback: the last
 * tab state, the browser that receives commands and the tab they aim at. handleIncoming checks the
 * token and sorts by type; acks and state updates then pass through effectiveState, which may swap
 * a Safari report for that of a better Safari tab, and on to publishState. State updates can also
 * move the active source between browsers, while a closed Chrome tab takes a path of its own that
 * empties the state. An unset m_activeCommandSource means Safari throughout.
 */
#include "bridge/YouTubeSafariExtensionBridge.h"

#include "bridge/RelayConnection.h"
#include "bridge/YouTubeBridgeCommands.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeRelayConnections.h"
#include "bridge/YouTubeSafariSide.h"
#include "core/AppNotifications.h"

namespace larkspin {

using namespace std::chrono_literals;
using bridgedetail::flag;
using bridgedetail::kChrome;
using bridgedetail::kSafari;

namespace {

// A missing UUID and a blank one both come out empty, so callers need a single isEmpty test.
QString trimmedUUID(const YouTubeTabState& state)
{
    return state.uuid.value_or(QString()).trimmed();
}

} // namespace

void YouTubeSafariExtensionBridge::handleIncoming(const YouTubeBridgeMessage& message,
                                                  const std::optional<QString>& source, RelayConnection* connection)
{
    if (!tokenMatches(message.token)) {
        return; // dropped without a trace
    }
    const qint64 now = m_clock.nowMs();
    // Comes after the token check, so only frames with the right token count as a sign of life.
    m_connections->noteHeardFrom(connection);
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
        // Cut to 512 characters before it reaches status, log and events. An error frame without a
        // message clears the last error, because nullopt is passed on.
        const auto text = message.message ? std::optional<QString>(message.message->left(512)) : std::nullopt;
        setLastError(text);
        if (text && !text->isEmpty()) {
            log(QStringLiteral("extension error (%1)").arg(*text));
            appendRecentEvent(QStringLiteral("error ") + *text);
        }
        return;
    }
    case YouTubeBridgeMessageType::pong: {
        // A pong proves the round trip, so the link counts as ready. The event text shortens the
        // id to 128 characters, but the waiting ping is matched on the full one.
        m_lastPongAtMs = now;
        setStatus(Status{m_status.extensionEnabled, m_status.connected, true, m_status.lastError});
        appendRecentEvent(QStringLiteral("pong id=") + message.id.value_or(QStringLiteral("-")).left(128));
        if (message.id) {
            m_connections->resolvePing(*message.id);
        }
        return;
    }
    default:
        return;
    }
}

// Applies the state carried by an ack before settling the command, so whoever waits for it finds
// the new state already published. A state that accept() turns down changes nothing published, yet
// the ack is settled all the same.
void YouTubeSafariExtensionBridge::handleCommandAck(const YouTubeCommandAck& raw, const std::optional<QString>& source,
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
    const qint64 now = m_clock.nowMs();
    setStatus(Status{m_status.extensionEnabled, m_status.connected, true, m_status.lastError});
    m_lastPongAtMs = now;
    m_lastCommandAck = ack;
    emit lastCommandAckChanged();
    if (source == kChrome) {
        // Noted before accept() is asked, so a Chrome tab is remembered even if its state is then
        // turned down.
        noteChromeTabUUID(ack.state ? ack.state->uuid : std::nullopt);
        if (ack.state) {
            noteChromeTabReported();
        }
    }
    if (ack.state && m_tabs->accept(*ack.state)) {
        const auto e = effectiveState(*ack.state, source.value_or(kSafari), connection);
        publishState(e, source == kChrome ? YouTubeBrowser::chrome : YouTubeBrowser::safari);
        // Unlike a state update, an ack moves the target even when the tab is paused: it answers a
        // command, so its tab is the one that acted.
        if (!trimmedUUID(e).isEmpty()) {
            m_lastKnownActiveTargetUUID = trimmedUUID(e);
        }
        m_cachedHasYouTubeTab = true;
        m_lastTabPresenceCheckAtMs = now;
        m_tabs->logIfNew(e);
    }
    appendRecentEvent(QStringLiteral("ack id=%1 ok=%2 seq=%3").arg(ack.commandId, flag(ack.ok)).arg(ack.seq));
    m_commands->settle(ack);
    if (ack.ok) {
        // Success clears the last error. A failure without text leaves the former error standing,
        // as there is nothing to replace it with.
        setLastError(std::nullopt);
    } else if (ack.error && !ack.error->isEmpty()) {
        setLastError(ack.error);
        log(QStringLiteral("commandAck fail id=%1 error=%2").arg(ack.commandId, *ack.error));
        if (ack.error->contains(QStringLiteral("autoplay-blocked"))) {
            wakeYouTubeTabRestoringAutoplayCredit();
        }
    }
}

void YouTubeSafariExtensionBridge::publishState(const YouTubeTabState& state, YouTubeBrowser from)
{
    // All three fields are set before either signal, so a slot on the first signal never sees a
    // playback state that belongs to the previous tab state.
    m_lastState = state;
    m_lastStateSource = from;
    m_playbackState = YouTubeBridgePolicy::mapPlaybackState(state);
    emit lastStateChanged();
    emit playbackStateChanged();
}

void YouTubeSafariExtensionBridge::handleStateUpdate(const YouTubeTabState& raw, const std::optional<QString>& source,
                                                     RelayConnection* connection)
{
    const YouTubeTabState s = raw.sanitized();
    // Tested before accept() because a closing report is no playback state to publish; it may only
    // remove one.
    if (source == kChrome && YouTubeBrowserPolicy::isChromeTabClosed(s.eventReason, YouTubeBrowser::chrome)) {
        chromeTabClosed(s);
        return;
    }
    if (!m_tabs->accept(s)) {
        return;
    }
    const QString src = source.value_or(kSafari);
    // The source in charge before this update. It may change below, which is why it is read again
    // as activeNow.
    const QString active = m_activeCommandSource.value_or(kSafari);
    const YouTubeTabState e = effectiveState(s, src, connection);
    if (src == kChrome) {
        noteChromeTabUUID(e.uuid);
        noteChromeTabReported();
    }
    if (e.playing) {
        if (src == kSafari && m_intendedBrowser == YouTubeBrowser::chrome && !m_connections->chrome()) {
            log(QStringLiteral("intent back to safari: a Safari tab is playing and Chrome is gone"));
            m_intendedBrowser = YouTubeBrowser::safari;
        }
        if (src != active) {
            // If nothing is playing, a newly playing browser takes over at once. If something is,
            // the first report only starts the debounce and a later one completes it; no timer
            // does so. With the first at t, a report before t + kSourceSwitchDebounceMs changes
            // nothing, and the next one at or after it switches.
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
    // Any update from the source in charge, playing or paused, withdraws the waiting switch, and
    // the other browser has to start its debounce again.
    if (src == active) {
        m_pendingSourceSwitch.reset();
    }
    const QString activeNow = m_activeCommandSource.value_or(kSafari);
    // A source that has just taken over is published in this same pass. Updates from the other
    // browser get no further than the event list.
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
        m_tabs->logIfNew(e);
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
            .arg(src,
                 debounced ? QStringLiteral("playing state, debounced") : QStringLiteral("current source paused")));
    if (src == kChrome) {
        m_activeCommandSource = kChrome;
        m_intendedBrowser = YouTubeBrowser::chrome;
    } else {
        // Safari is stored as an unset source, not by name. The intent follows the switch, so
        // later routing agrees with the browser that is really playing.
        m_activeCommandSource.reset();
        m_intendedBrowser = YouTubeBrowser::safari;
    }
    m_pendingSourceSwitch.reset();
}

// Returns the state to act on, which for a Safari relay may belong to another tab than the one
// that reported. Chrome states and connections that are not Safari relays pass through unchanged.
YouTubeTabState YouTubeSafariExtensionBridge::effectiveState(const YouTubeTabState& state, const QString& source,
                                                             RelayConnection* connection)
{
    if (source != kSafari || !connection || !m_connections->isSafariRelay(connection)) {
        return state;
    }
    // Recorded before the best entry is chosen, so the new report takes part in the choice.
    m_tabs->noteSafari(connection, state);
    const auto best = bestSafariStateEntry();
    m_safariSide->reloadStaleTabsIfNeeded(state.csVersion, best && best->state.playing);
    if (best) {
        return best->state;
    }
    return state;
}

std::optional<YouTubeTabStateBook::SafariRecord> YouTubeSafariExtensionBridge::bestSafariStateEntry()
{
    // Two hints go into the choice: the tab last published and the last known target. Either may
    // be empty.
    const QString followed = m_lastState ? trimmedUUID(*m_lastState) : QString();
    return m_tabs->bestSafari(followed, m_lastKnownActiveTargetUUID.value_or(QString()).trimmed());
}

// Empties the published state only if the closed tab is the one shown. A second report for the
// same tab stops at the first test, since m_lastState is gone by then.
void YouTubeSafariExtensionBridge::chromeTabClosed(const YouTubeTabState& state)
{
    if (m_lastStateSource != YouTubeBrowser::chrome || !m_lastState) {
        return;
    }
    bool match = false;
    // When both sides have a tab id, it alone decides: ids 7 and 9 do not match even if the UUIDs
    // are equal. The UUID serves only when an id is missing, and an empty one matches nothing.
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
    // The closing itself tells that the tab is gone, so the cached answer is set to no, with a
    // fresh time, and not left to go stale.
    m_cachedHasYouTubeTab = false;
    m_lastTabPresenceCheckAtMs = m_clock.nowMs();
    // The target hint is dropped only if it names this tab; a hint to another tab stays usable.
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
    // Reports come with every Chrome state, so the signal is sent only when the call returns true.
    if (m_connections->noteChromeTabReported()) {
        emit chromeLinkChanged();
    }
}

void YouTubeSafariExtensionBridge::noteChromeTabUUID(const std::optional<QString>& uuid)
{
    const QString trimmed = uuid.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    // Bounds the set by emptying it whole. The size is tested before the insert, so with 64
    // entries the next report, even of a known UUID, leaves just that one.
    if (m_chromeTabUUIDs.size() >= 64) {
        m_chromeTabUUIDs.clear();
    }
    m_chromeTabUUIDs.insert(trimmed);
}

} // namespace larkspin
