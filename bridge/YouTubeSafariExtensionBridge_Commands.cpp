/*
 * Sends commands to a YouTube tab over the relay sockets and follows each awaited one until it is
 * answered. A command gets an identifier and a time, dispatchCommand resolves a target tab and a
 * route in the browser order set by policy, and the frame goes to the chosen connections. With no
 * connection, it turns to Safari's fallback road if policy allows that. Awaited commands sit in
 * m_pendingAcks under their identifier, where the time-out, the soft fallback and the loss of
 * connections find them, so an entry has to be stored before its frame leaves.
 */
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeSafariExtensionBridge_Private.h"
#include "bridge/wire/YouTubeNavigationPolicy.h"

#include <limits>

namespace larkspin {

using namespace std::chrono_literals;
using bridgedetail::flag;

namespace {

const QString kChrome = QStringLiteral("chrome");
const QString kSafari = QStringLiteral("safari");

// Text of only spaces counts as absent: " abc " gives "abc", while "   " gives none. Callers can
// therefore treat any value they get as a usable uuid.
std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

} // namespace

// Sends without waiting: no entry goes into m_pendingAcks, so there is no time-out and no soft
// fallback. A refused openURL is only logged, and the caller is not told.
void YouTubeSafariExtensionBridge::sendCommand(YouTubeBridgeCommandName command,
                                               std::optional<YouTubeBridgeCommandParams> params)
{
    if (command == YouTubeBridgeCommandName::openURL
        && !YouTubeNavigationPolicy::safeYouTubeNavigationURL(params ? params->url : std::nullopt)) {
        log(QStringLiteral("refused openURL to a non-YouTube or non-https URL"));
        return;
    }
    dispatchCommand(command, params, bridgedetail::newIdentifier(), m_clock.nowMs());
}

void YouTubeSafariExtensionBridge::sendCommandAwaitAck(YouTubeBridgeCommandName command,
                                                       std::optional<YouTubeBridgeCommandParams> params,
                                                       Clock::Duration timeout, AckCallback done)
{
    if (command == YouTubeBridgeCommandName::openURL) {
        // Checked before any road: only an https YouTube address leaves the app.
        if (!YouTubeNavigationPolicy::safeYouTubeNavigationURL(params ? params->url : std::nullopt)) {
            log(QStringLiteral("refused openURL to a non-YouTube or non-https URL"));
            // On refusal the callback runs before this method returns, so a caller must be ready
            // to be answered inside its own call.
            if (done) {
                done(std::nullopt);
            }
            return;
        }
        params->url = params->url->trimmed();
    }
    const QString id = bridgedetail::newIdentifier();
    const qint64 issuedAtMs = m_clock.nowMs();
    // max only ever moves the deadline later. A command issued at 10000 asks for 10450, but a
    // deadline already at 10600 stays.
    m_ignoreHeartbeatUntilMs = std::max(m_ignoreHeartbeatUntilMs, issuedAtMs + 450);
    // Stored before the frame leaves, so an immediate acknowledgement finds it.
    PendingAck pending;
    // An empty callback is replaced by one that does nothing, so the code that settles an entry
    // can call done without testing it.
    pending.done = done ? std::move(done) : AckCallback([](std::optional<YouTubeCommandAck>) {});
    // Waits shorter than 100 ms are raised to that: 20 ms becomes 100 ms, and 2 s stays 2 s.
    pending.timeout = m_clock.after(std::max<Clock::Duration>(timeout, 100ms), [this, id] {
        // The entry leaves the map before done runs, so it cannot be answered a second time and
        // done may itself send a new command. If the entry is already gone, nothing happens.
        if (auto node = m_pendingAcks.extract(id); !node.empty()) {
            node.mapped().fallback.cancel();
            node.mapped().done(std::nullopt);
        }
    });
    m_pendingAcks.emplace(id, std::move(pending));
    const bool sent = dispatchCommand(command, params, id, issuedAtMs);
    scheduleAckFallbackRelayIfNeeded(command, params, id, issuedAtMs, sent);
}

QCoro::Task<std::optional<YouTubeCommandAck>> YouTubeSafariExtensionBridge::sendCommandAwaitAck(
    YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params, Clock::Duration timeout)
{
    // Wraps the callback form: the resolver takes the place of done and the coroutine waits on the
    // answer. For a refused openURL the resolver has already been called, with none, before the
    // await is reached.
    bridgedetail::OneShot<std::optional<YouTubeCommandAck>> answer;
    const auto resolve = answer.resolver();
    sendCommandAwaitAck(command, std::move(params), timeout, resolve);
    for (auto& [id, entry] : m_pendingAcks) {
        if (entry.done.target_type() == resolve.target_type()) {
            entry.awaited = true;
        }
    }
    co_return co_await answer;
}

// Returns true when the frame was handed to at least one socket, which does not mean a tab has
// acted on it. False means no connection was found, even if the command then went out by the
// fallback road.
bool YouTubeSafariExtensionBridge::dispatchCommand(YouTubeBridgeCommandName command,
                                                   const std::optional<YouTubeBridgeCommandParams>& params,
                                                   const QString& commandID, qint64 issuedAtMs)
{
    const QString name = youTubeBridgeCommandNameText(command);
    const auto target = resolvedTargetUUIDForCommand(command, issuedAtMs);
    const Route route = commandRoute(target);
    const auto n = route.connections.size();
    const QString active = m_activeCommandSource.value_or(kSafari);
    const QString shownTarget = route.targetUUID.value_or(QStringLiteral("-"));
    appendRecentEvent(QStringLiteral("send command=%1 id=%2 socket=%3 target=%4 via=%5")
                          .arg(name, commandID, flag(n > 0), shownTarget, active));
    log(QStringLiteral("sendCommand %1 via-socket=%2 id=%3 target=%4 via=%5")
            .arg(name, flag(n > 0), commandID, shownTarget, active));
    if (n > 0) {
        auto message = baseMessage(YouTubeBridgeMessageType::command);
        // The same identifier that keys m_pendingAcks, so an acknowledgement can be matched to its
        // caller. If several connections get the frame, they all get this one.
        message.id = commandID;
        message.command = command;
        message.params = params;
        message.targetUUID = route.targetUUID;
        message.timestampMs = issuedAtMs;
        appendRecentEvent(QStringLiteral("dispatch background command=%1 id=%2 source=%3 connections=%4")
                              .arg(name, commandID, active)
                              .arg(n));
        for (Connection* c : route.connections) {
            sendFrame(c, message);
        }
        return true;
    }
    // Finding no route also corrects the published status: connected and ready drop to false with
    // a message for the person, while extensionEnabled keeps its value.
    setStatus(Status{m_status.extensionEnabled, false, false,
                     QStringLiteral("Extension not connected. Open a YouTube tab in Safari or Chrome.")});
    // A command meant for Chrome must not end up acting on a Safari tab, so without this
    // permission it is dropped with a log line. An awaited one then stays pending until its
    // time-out or until all pending entries are failed.
    if (YouTubeBrowserPolicy::safariRelayAllowed(m_activeCommandSource == kChrome, effectiveIntendedBrowser())) {
        dispatchAppConnectIfNeeded(false, QStringLiteral("command-") + name);
        dispatchCommandFallback(command, params, commandID, issuedAtMs);
    } else {
        appendRecentEvent(QStringLiteral("no connection for cmd=%1 id=%2; not relayed to Safari (meant for Chrome)")
                              .arg(name, commandID));
        log(QStringLiteral("sendCommand %1 id=%2: Chrome is not connected; not relayed to Safari (meant for Chrome)")
                .arg(name, commandID));
    }
    return false;
}

// Tries the last known active target, then the tab in the last acknowledgement, then the last tab
// state. A blank uuid counts as missing, so the search moves on to the next source.
std::optional<QString> YouTubeSafariExtensionBridge::resolvedTargetUUIDForFallback() const
{
    if (auto t = nonEmptyTrimmed(m_lastKnownActiveTargetUUID)) {
        return t;
    }
    if (m_lastCommandAck && m_lastCommandAck->state) {
        if (auto t = nonEmptyTrimmed(m_lastCommandAck->state->uuid)) {
            return t;
        }
    }
    if (m_lastState) {
        return nonEmptyTrimmed(m_lastState->uuid);
    }
    return std::nullopt;
}

std::optional<QString> YouTubeSafariExtensionBridge::resolvedTargetUUIDForCommand(YouTubeBridgeCommandName command,
                                                                                  qint64 issuedAtMs)
{
    // openURL keeps its target however old the last sign of life is; the age limit below applies
    // to the other commands.
    if (command == YouTubeBridgeCommandName::openURL) {
        return resolvedTargetUUIDForFallback();
    }
    // The newer of the last tab state and the last pong counts, and 0 means neither has been seen.
    // The limit is inclusive: for a command issued at 100000, a tab seen at 78000 is 22000 ms old
    // and keeps its target, while one seen at 77999 loses it.
    const qint64 lastSeen = std::max(m_lastState ? m_lastState->updatedAtMs : 0, m_lastPongAtMs);
    if (lastSeen >= 1 && issuedAtMs - lastSeen <= 22'000) {
        return resolvedTargetUUIDForFallback();
    }
    // With nothing seen yet the age is logged as the largest number, so it cannot be mistaken for
    // a recent sighting. The command still goes out, only without a tab uuid.
    const qint64 age = lastSeen == 0 ? std::numeric_limits<qint64>::max() : issuedAtMs - lastSeen;
    appendRecentEvent(
        QStringLiteral("target stale cmd=%1 ageMs=%2").arg(youTubeBridgeCommandNameText(command)).arg(age));
    return std::nullopt;
}

// The first browser in policy order with a connection takes the command, and the uuid goes along
// only if it belongs to that browser. Say the target is a Chrome tab, Chrome is not connected and
// Safari is next in order: Safari gets the command without a target. An empty route tells
// dispatchCommand that no socket is available.
YouTubeSafariExtensionBridge::Route YouTubeSafariExtensionBridge::commandRoute(const std::optional<QString>& targetUUID)
{
    const auto target = nonEmptyTrimmed(targetUUID);
    const bool chromeTab = target && m_chromeTabUUIDs.contains(*target);
    for (const auto browser :
         YouTubeBrowserPolicy::commandOrder(m_activeCommandSource == kChrome, effectiveIntendedBrowser())) {
        if (browser == YouTubeBrowser::chrome) {
            if (m_chrome) {
                // A Safari tab's uuid means nothing to the Chrome relay.
                return Route{{m_chrome.get()}, chromeTab ? target : std::nullopt};
            }
            continue;
        }
        // A Chrome tab's uuid is never sent to Safari.
        const auto safariTarget = chromeTab ? std::nullopt : target;
        if (auto connections = safariCommandConnections(safariTarget)) {
            return Route{std::move(*connections), safariTarget};
        }
    }
    return Route{};
}

// None means Safari has no connection, so commandRoute can go on to the next browser. Otherwise
// the list holds at least one connection.
std::optional<std::vector<YouTubeSafariExtensionBridge::Connection*>>
YouTubeSafariExtensionBridge::safariCommandConnections(const std::optional<QString>& targetUUID)
{
    if (m_safari.empty()) {
        return std::nullopt;
    }
    if (targetUUID && !targetUUID->isEmpty()) {
        // A remembered tab state can outlast its connection, so a match counts only while that
        // connection is still in m_safari.
        for (const auto& r : m_latestSafariStateByTab) {
            if (r.state.uuid == targetUUID && m_safari.count(r.connection)) {
                return std::vector<Connection*>{r.connection};
            }
        }
        // The target is known but not which connection serves it, so the frame goes to every
        // Safari connection, with the uuid in it to tell the tabs apart. Three connections mean
        // three frames with one identifier.
        std::vector<Connection*> all;
        for (const auto& [raw, c] : m_safari) {
            all.push_back(raw);
        }
        return all;
    }
    if (const auto best = bestSafariStateEntry()) {
        return std::vector<Connection*>{best->connection};
    }
    return std::vector<Connection*>{m_safari.begin()->first};
}

// Walks the browsers in the same order as commandRoute but yields a single connection and looks at
// no target uuid. The result is null when neither browser is connected, so callers must test it.
YouTubeSafariExtensionBridge::Connection* YouTubeSafariExtensionBridge::connectionForCommands()
{
    for (const auto browser :
         YouTubeBrowserPolicy::commandOrder(m_activeCommandSource == kChrome, effectiveIntendedBrowser())) {
        if (browser == YouTubeBrowser::chrome) {
            if (m_chrome) {
                return m_chrome.get();
            }
            continue;
        }
        if (const auto best = bestSafariStateEntry(); best && m_safari.count(best->connection)) {
            return best->connection;
        }
        if (!m_safari.empty()) {
            return m_safari.begin()->first;
        }
    }
    return nullptr;
}

void YouTubeSafariExtensionBridge::scheduleAckFallbackRelayIfNeeded(
    YouTubeBridgeCommandName command, const std::optional<YouTubeBridgeCommandParams>& params,
    const QString& commandID, qint64 issuedAtMs, bool sentViaSocket)
{
    auto it = m_pendingAcks.find(commandID);
    // A command that found no socket has already been through the fallback decision in
    // dispatchCommand. The entry can also be gone by now if the command was settled while it was
    // being sent.
    if (!sentViaSocket || it == m_pendingAcks.end()) {
        return;
    }
    // The timer is kept in the entry, so settling the command cancels it. With a time-out of 100
    // ms the entry is gone before 320 ms have passed, and this step never runs.
    it->second.fallback = m_clock.after(320ms, [this, command, params, commandID, issuedAtMs] {
        if (!m_pendingAcks.count(commandID)) {
            return;
        }
        const QString name = youTubeBridgeCommandNameText(command);
        const qint64 now = m_clock.nowMs();
        const bool socketUp = hasConnection();
        const qint64 lastSeen = std::max({m_lastPongAtMs, m_lastState ? m_lastState->updatedAtMs : 0,
                                          m_lastCommandAck ? m_lastCommandAck->updatedAtMs : 0});
        // A tab heard from within the last 3000 ms is taken to be alive, so the command is not
        // repeated and only its state is asked for. At 50000 a last sign at 47000 still counts,
        // one at 46999 does not. The entry stays pending here.
        if (socketUp && (m_status.connected || m_status.ready) && lastSeen > 0 && now - lastSeen <= 3'000) {
            appendRecentEvent(
                QStringLiteral("ack soft fallback skipped cmd=%1 id=%2 (socket-healthy)").arg(name, commandID));
            requestState();
            return;
        }
        if (!YouTubeBrowserPolicy::safariRelayAllowed(m_activeCommandSource == kChrome, effectiveIntendedBrowser())) {
            appendRecentEvent(
                QStringLiteral("ack soft fallback skipped cmd=%1 id=%2 (meant for Chrome)").arg(name, commandID));
            return;
        }
        // The app-group side channel is not opened by this program, so the
        // shared command has nowhere to go.
        if (socketUp && (m_status.connected || m_status.ready)) {
            requestState();
        } else {
            // Goes out with the first identifier and issue time, so a late acknowledgement still
            // fits the waiting entry.
            dispatchCommandFallback(command, params, commandID, issuedAtMs);
        }
        appendRecentEvent(QStringLiteral("ack soft fallback cmd=%1 id=%2").arg(name, commandID));
    });
}

void YouTubeSafariExtensionBridge::failPendingCommandAcks()
{
    // The map is emptied before any callback runs. A callback that sends a new command adds it to
    // the fresh map, where this loop neither fails it nor is disturbed by it.
    auto pending = std::exchange(m_pendingAcks, {});
    for (auto& [id, entry] : pending) {
        entry.timeout.cancel();
        entry.fallback.cancel();
        entry.done(std::nullopt);
    }
}

void YouTubeSafariExtensionBridge::failPendingPings()
{
    // Taken out first for the same reason as the acknowledgements above; a waiting ping is
    // answered with false.
    auto pending = std::exchange(m_pendingPings, {});
    for (auto& [id, entry] : pending) {
        entry.timeout.cancel();
        entry.done(false);
    }
}

// Asks all Safari connections and Chrome alike, without regard to which browser is active. Only
// when neither has a connection does it try to reach the Safari extension by the other road; with
// Chrome alone connected, Safari is left in peace.
void YouTubeSafariExtensionBridge::requestState()
{
    const auto message = baseMessage(YouTubeBridgeMessageType::queryState);
    bool served = false;
    for (auto& [raw, connection] : m_safari) {
        sendFrame(raw, message);
        served = true;
    }
    if (m_chrome) {
        sendFrame(m_chrome.get(), message);
    } else if (!served) {
        dispatchAppConnectIfNeeded(false, QStringLiteral("requestState"));
        dispatchQueryStateFallback();
    }
}

} // namespace larkspin
