/*
 * Carries a command to a browser tab over a relay connection or, when there is none and Safari may
 * be used, through the Safari messaging fallback. Both ways of sending go through dispatch(),
 * which picks the target tab and the route. A sender that wants an answer is first stored in
 * pendingAcks_ under the command's id, and its entry leaves the map before its callback runs, so
 * it is answered at most once. A command sent by relay is followed up after 320 ms without an
 * acknowledgement.
 */
#include "bridge/YouTubeBridgeCommands.h"

#include "bridge/RelayConnection.h"
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/SafariExtensionMessaging.h"
#include "bridge/YouTubeRelayConnections.h"
#include "bridge/YouTubeSharedChannel.h"
#include "bridge/YouTubeBridgeState.h"
#include "bridge/YouTubeBridgeToken.h"
#include "bridge/YouTubeIncomingFrames.h"
#include "bridge/YouTubeSafariSide.h"
#include "bridge/YouTubeTabStateBook.h"
#include "bridge/wire/YouTubeNavigationPolicy.h"

#include <limits>

namespace larkspin {

using namespace std::chrono_literals;
using bridgedetail::flag;
using bridgedetail::kChrome;
using bridgedetail::kSafari;
using bridgedetail::nonEmptyTrimmed;

using Status = YouTubeBridgeStatus;

YouTubeBridgeCommands::YouTubeBridgeCommands(Clock& clock, YouTubeBridgeState& state,
                                             const YouTubeBridgeToken& token, Roads roads)
    : clock_(clock)
    , state_(state)
    , token_(token)
    , relays_(roads.relays)
    , routing_(roads.routing)
    , tabs_(roads.tabs)
    , shared_(roads.shared)
    , messaging_(roads.messaging)
{
}

YouTubeBridgeCommands::~YouTubeBridgeCommands() = default;

void YouTubeBridgeCommands::send(YouTubeBridgeCommandName command,
                                               std::optional<YouTubeBridgeCommandParams> params)
{
    if (command == YouTubeBridgeCommandName::openURL
        && !YouTubeNavigationPolicy::safeYouTubeNavigationURL(params ? params->url : std::nullopt)) {
        state_.log(QStringLiteral("refused openURL to a non-YouTube or non-https URL"));
        return;
    }
    // No entry is stored for this id, so a later acknowledgement finds nothing to settle and no
    // follow-up is scheduled.
    dispatch(command, params, bridgedetail::newIdentifier(), clock_.nowMs());
}

// The callback gets the acknowledgement, or none on refusal, timeout or failPendingAcks(). A
// refusal calls it before this method returns, so the caller must be ready for that. After
// abandon() a plain callback is not called at all.
void YouTubeBridgeCommands::sendAwaitingAck(YouTubeBridgeCommandName command,
                                                       std::optional<YouTubeBridgeCommandParams> params,
                                                       Clock::Duration timeout, AckCallback done)
{
    if (command == YouTubeBridgeCommandName::openURL) {
        // Checked before any road: only an https YouTube address leaves the app.
        if (!YouTubeNavigationPolicy::safeYouTubeNavigationURL(params ? params->url : std::nullopt)) {
            state_.log(QStringLiteral("refused openURL to a non-YouTube or non-https URL"));
            if (done) {
                done(std::nullopt);
            }
            return;
        }
        // Reached only once the address has been accepted; the dereference relies on that check
        // turning away missing params or a missing url.
        params->url = params->url->trimmed();
    }
    // The same id and issue time go with the command on each road it takes, so an acknowledgement
    // settles this one entry whichever road brought it.
    const QString id = bridgedetail::newIdentifier();
    const qint64 issuedAtMs = clock_.nowMs();
    // A command issued at 10,000 ms has heartbeats ignored until 10,450 ms.
    tabs_.ignoreHeartbeatsUntil(issuedAtMs + 450);
    // Stored before the frame leaves, so an immediate acknowledgement finds it.
    PendingAck pending;
    // An empty callback becomes one that does nothing, so the paths that end the wait can call it
    // without a test.
    pending.done = done ? std::move(done) : AckCallback([](std::optional<YouTubeCommandAck>) {});
    // The wait is at least 100 ms, even for a timeout of zero. Extracting the entry before calling
    // done lets the callback send another command without disturbing the entry in hand.
    pending.timeout = clock_.after(std::max<Clock::Duration>(timeout, 100ms), [this, id] {
        if (auto node = pendingAcks_.extract(id); !node.empty()) {
            node.mapped().fallback.cancel();
            node.mapped().done(std::nullopt);
        }
    });
    pendingAcks_.emplace(id, std::move(pending));
    const bool sent = dispatch(command, params, id, issuedAtMs);
    scheduleAckFallbackRelayIfNeeded(command, params, id, issuedAtMs, sent);
}

QCoro::Task<std::optional<YouTubeCommandAck>> YouTubeBridgeCommands::sendAwaitingAck(
    YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params, Clock::Duration timeout)
{
    bridgedetail::OneShot<std::optional<YouTubeCommandAck>> answer;
    const auto resolve = answer.resolver();
    sendAwaitingAck(command, std::move(params), timeout, resolve);
    // Marks the entries a coroutine waits on, which abandon() must still resume. They are told
    // apart by the type of callable inside the callback: the resolver has its own type, a caller's
    // lambda another. Older coroutine entries are marked again without effect, and a refused
    // command has left no entry to mark.
    for (auto& [id, entry] : pendingAcks_) {
        if (entry.done.target_type() == resolve.target_type()) {
            entry.awaited = true;
        }
    }
    co_return co_await answer;
}

// True means a frame was handed to at least one relay. False means that no relay was connected for
// it, and that the Safari fallback has already been used here if it was allowed; the caller must
// then not schedule a second one.
bool YouTubeBridgeCommands::dispatch(YouTubeBridgeCommandName command,
                                                   const std::optional<YouTubeBridgeCommandParams>& params,
                                                   const QString& commandID, qint64 issuedAtMs)
{
    const QString name = youTubeBridgeCommandNameText(command);
    const auto target = resolvedTargetUUIDForCommand(command, issuedAtMs);
    const Route route = commandRoute(target);
    const auto n = route.connections.size();
    // Used for the log lines only; the route below decides where the command goes.
    const QString active = routing_.activeCommandSource().value_or(kSafari);
    const QString shownTarget = route.targetUUID.value_or(QStringLiteral("-"));
    state_.appendRecentEvent(QStringLiteral("send command=%1 id=%2 socket=%3 target=%4 via=%5")
                                  .arg(name, commandID, flag(n > 0), shownTarget, active));
    state_.log(QStringLiteral("sendCommand %1 via-socket=%2 id=%3 target=%4 via=%5")
                    .arg(name, flag(n > 0), commandID, shownTarget, active));
    if (n > 0) {
        auto message = token_.frame(YouTubeBridgeMessageType::command, clock_.nowMs());
        message.id = commandID;
        message.command = command;
        message.params = params;
        message.targetUUID = route.targetUUID;
        // The moment the command was issued, not the moment this frame was built.
        message.timestampMs = issuedAtMs;
        state_.appendRecentEvent(QStringLiteral("dispatch background command=%1 id=%2 source=%3 connections=%4")
                                      .arg(name, commandID, active)
                                      .arg(n));
        for (RelayConnection* c : route.connections) {
            relays_.sendFrame(c, message);
        }
        return true;
    }
    // Only the connection part of the status is lowered; whether the extension is enabled stays as
    // last known.
    state_.setStatus(Status{state_.status().extensionEnabled, false, false,
                              QStringLiteral("Extension not connected. Open a YouTube tab in Safari or Chrome.")});
    if (YouTubeBrowserPolicy::safariRelayAllowed(routing_.chromeIsActiveSource(),
                                                 routing_.effectiveIntendedBrowser())) {
        // Safari is asked to connect before it is handed the command, which itself goes by
        // messaging and does not wait for a relay.
        messaging_.dispatchAppConnectIfNeeded(false, QStringLiteral("command-") + name);
        dispatchFallback(command, params, commandID, issuedAtMs);
    } else {
        state_.appendRecentEvent(
            QStringLiteral("no connection for cmd=%1 id=%2; not relayed to Safari (meant for Chrome)")
                .arg(name, commandID));
        state_.log(
            QStringLiteral("sendCommand %1 id=%2: Chrome is not connected; not relayed to Safari (meant for Chrome)")
                .arg(name, commandID));
    }
    return false;
}

// Goes from the routing's active tab through the shared channel's active and latest tabs to the
// last acknowledgement and the last state. A blank uuid in the routing or the acknowledgement
// counts as missing, so the search goes on to the next source.
std::optional<QString> YouTubeBridgeCommands::resolvedTargetUUIDForFallback() const
{
    if (auto t = nonEmptyTrimmed(routing_.lastKnownActiveTargetUUID())) {
        return t;
    }
    if (auto t = shared_.sharedActiveUUID()) {
        return t;
    }
    if (auto t = shared_.sharedLatestStateUUID()) {
        return t;
    }
    if (state_.lastCommandAck() && state_.lastCommandAck()->state) {
        if (auto t = nonEmptyTrimmed(state_.lastCommandAck()->state->uuid)) {
            return t;
        }
    }
    if (state_.lastState()) {
        return nonEmptyTrimmed(state_.lastState()->uuid);
    }
    return std::nullopt;
}

// Names a tab only while the browser has been heard from lately. Without a target the command
// still goes out, but commandRoute() then chooses a connection and the frame names no tab.
std::optional<QString> YouTubeBridgeCommands::resolvedTargetUUIDForCommand(YouTubeBridgeCommandName command,
                                                                                  qint64 issuedAtMs)
{
    // Opening an address skips the age test, so even an old target is kept.
    if (command == YouTubeBridgeCommandName::openURL) {
        return resolvedTargetUUIDForFallback();
    }
    const qint64 lastSeen
        = std::max(state_.lastState() ? state_.lastState()->updatedAtMs : 0, state_.lastPongAtMs());
    // For a command issued at 100,000 ms, a last sign of life at 78,000 still counts and one at
    // 77,999 does not. A sign later than the issue time gives a negative age and counts too, which
    // happens when a fallback asks again for an older command. Zero means nothing was ever heard.
    if (lastSeen >= 1 && issuedAtMs - lastSeen <= 22'000) {
        return resolvedTargetUUIDForFallback();
    }
    const qint64 age = lastSeen == 0 ? std::numeric_limits<qint64>::max() : issuedAtMs - lastSeen;
    state_.appendRecentEvent(
        QStringLiteral("target stale cmd=%1 ageMs=%2").arg(youTubeBridgeCommandNameText(command)).arg(age));
    return std::nullopt;
}

// Resolves the target afresh on each call, so a delayed fallback may name another tab than the
// first frame did, if the active tab has changed since.
std::optional<QString> YouTubeBridgeCommands::safariTargetForCommand(YouTubeBridgeCommandName command,
                                                                    qint64 issuedAtMs)
{
    auto target = nonEmptyTrimmed(resolvedTargetUUIDForCommand(command, issuedAtMs));
    // A Chrome tab's uuid never goes to Safari.
    if (target && routing_.isChromeTab(*target)) {
        return std::nullopt;
    }
    return target;
}

// Takes the first browser in the policy's order that has a connection, and keeps the uuid only if
// it belongs to that browser. With a Chrome tab as target and the order Chrome, Safari, a
// connected Chrome gets the uuid; without Chrome the command goes to Safari with no target.
YouTubeBridgeCommands::Route YouTubeBridgeCommands::commandRoute(const std::optional<QString>& targetUUID)
{
    const auto target = nonEmptyTrimmed(targetUUID);
    const bool chromeTab = target && routing_.isChromeTab(*target);
    for (const auto browser : YouTubeBrowserPolicy::commandOrder(routing_.chromeIsActiveSource(),
                                                                 routing_.effectiveIntendedBrowser())) {
        if (browser == YouTubeBrowser::chrome) {
            if (RelayConnection* chrome = relays_.chrome()) {
                // A Safari tab's uuid means nothing to the Chrome relay.
                return Route{{chrome}, chromeTab ? target : std::nullopt};
            }
            continue;
        }
        // A Chrome tab's uuid is never sent to Safari.
        const auto safariTarget = chromeTab ? std::nullopt : target;
        if (auto connections = safariCommandConnections(safariTarget)) {
            return Route{std::move(*connections), safariTarget};
        }
    }
    // An empty list of connections is what sends dispatch() to its fallback branch.
    return Route{};
}

// None means no Safari relay is connected, which lets commandRoute() try the next browser; a
// returned list has at least one connection to send to.
std::optional<std::vector<RelayConnection*>>
YouTubeBridgeCommands::safariCommandConnections(const std::optional<QString>& targetUUID)
{
    const YouTubeRelayConnections& relays = relays_;
    if (relays.safariCount() == 0) {
        return std::nullopt;
    }
    if (targetUUID && !targetUUID->isEmpty()) {
        if (RelayConnection* showing = tabs_.safariRelayShowing(*targetUUID)) {
            return std::vector<RelayConnection*>{showing};
        }
        // No relay is known to show the tab, so all of them get the frame, with the uuid still in
        // it to tell which tab is meant.
        return relays.safariRelays();
    }
    // Without a uuid the frame could not tell tabs apart, so just one relay gets it: the best one,
    // or else the first.
    if (const auto best = routing_.bestSafari()) {
        return std::vector<RelayConnection*>{best->connection};
    }
    return std::vector<RelayConnection*>{relays.safariRelays().front()};
}

// Follows the same browser order as commandRoute() but gives a single connection and looks at no
// target. Null when no browser in the order is connected.
RelayConnection* YouTubeBridgeCommands::connectionForCommands()
{
    for (const auto browser : YouTubeBrowserPolicy::commandOrder(routing_.chromeIsActiveSource(),
                                                                 routing_.effectiveIntendedBrowser())) {
        if (browser == YouTubeBrowser::chrome) {
            if (RelayConnection* chrome = relays_.chrome()) {
                return chrome;
            }
            continue;
        }
        const YouTubeRelayConnections& relays = relays_;
        // The best relay is used only if it is still among the connected ones; otherwise the first
        // connected one stands in.
        if (const auto best = routing_.bestSafari(); best && relays.isSafariRelay(best->connection)) {
            return best->connection;
        }
        if (relays.safariCount() > 0) {
            return relays.safariRelays().front();
        }
    }
    return nullptr;
}

void YouTubeBridgeCommands::scheduleAckFallbackRelayIfNeeded(
    YouTubeBridgeCommandName command, const std::optional<YouTubeBridgeCommandParams>& params,
    const QString& commandID, qint64 issuedAtMs, bool sentViaSocket)
{
    auto it = pendingAcks_.find(commandID);
    // A command that was not sent by relay has already had its fallback in dispatch(). The entry
    // may also be gone by now, if the acknowledgement came during the send.
    if (!sentViaSocket || it == pendingAcks_.end()) {
        return;
    }
    // The handle lives in the entry, so whatever settles the command also cancels this. With a
    // timeout of 200 ms the timeout comes first and the follow-up does not run.
    it->second.fallback = clock_.after(320ms, [this, command, params, commandID, issuedAtMs] {
        if (!pendingAcks_.count(commandID)) {
            return;
        }
        const QString name = youTubeBridgeCommandNameText(command);
        const qint64 now = clock_.nowMs();
        const bool socketUp = relays_.hasConnection();
        // The last acknowledgement counts as a sign of life here, beside the pong and the state
        // that the target's age is judged by.
        const qint64 lastSeen
            = std::max({state_.lastPongAtMs(), state_.lastState() ? state_.lastState()->updatedAtMs : 0,
                        state_.lastCommandAck() ? state_.lastCommandAck()->updatedAtMs : 0});
        // With the last sign at 47,000 ms, a check at 50,000 finds the connection healthy and one
        // at 50,001 does not. A healthy connection is only asked for its state, since sending the
        // command again could carry it out twice. The entry stays pending until an acknowledgement
        // or the timeout.
        if (socketUp && (state_.status().connected || state_.status().ready) && lastSeen > 0
            && now - lastSeen <= 3'000) {
            state_.appendRecentEvent(
                QStringLiteral("ack soft fallback skipped cmd=%1 id=%2 (socket-healthy)").arg(name, commandID));
            relays_.requestState();
            return;
        }
        if (!YouTubeBrowserPolicy::safariRelayAllowed(routing_.chromeIsActiveSource(),
                                                      routing_.effectiveIntendedBrowser())) {
            state_.appendRecentEvent(
                QStringLiteral("ack soft fallback skipped cmd=%1 id=%2 (meant for Chrome)").arg(name, commandID));
            return;
        }
        // Published under the original id and issue time, so this is the same command on another
        // road, not a new one.
        shared_.publishSharedCommand(
            YouTubeSharedCommand{commandID, command, params, safariTargetForCommand(command, issuedAtMs), issuedAtMs},
            QStringLiteral("ack-soft-fallback"));
        // A connection that is up but has been quiet for over 3 s is asked for its state, and the
        // shared channel alone carries the command. Only without a usable connection does it go
        // through Safari messaging as well.
        if (socketUp && (state_.status().connected || state_.status().ready)) {
            relays_.requestState();
        } else {
            dispatchFallback(command, params, commandID, issuedAtMs);
        }
        state_.appendRecentEvent(QStringLiteral("ack soft fallback cmd=%1 id=%2").arg(name, commandID));
    });
}

// Answers every waiting sender with none. The map is emptied first, so a callback that sends a new
// command adds it to a fresh map, where this loop neither trips over it nor fails it.
void YouTubeBridgeCommands::failPendingAcks()
{
    auto pending = std::exchange(pendingAcks_, {});
    for (auto& [id, entry] : pending) {
        entry.timeout.cancel();
        entry.fallback.cancel();
        entry.done(std::nullopt);
    }
}

void YouTubeBridgeCommands::dispatchFallback(YouTubeBridgeCommandName command,
                                             const std::optional<YouTubeBridgeCommandParams>& params,
                                             const QString& commandID, qint64 issuedAtMs)
{
    messaging_.dispatchCommandFallback(command, params, commandID, issuedAtMs,
                                                       safariTargetForCommand(command, issuedAtMs));
}

// An id that is unknown, already settled or timed out is ignored. Both timers are cancelled before
// the callback runs, so neither can act on a settled command.
void YouTubeBridgeCommands::settle(const YouTubeCommandAck& ack)
{
    if (auto node = pendingAcks_.extract(ack.commandId); !node.empty()) {
        node.mapped().timeout.cancel();
        node.mapped().fallback.cancel();
        node.mapped().done(ack);
    }
}

// Unlike failPendingAcks(), this drops plain callbacks uncalled, so they do not run into owners
// that may be going away. Coroutines are still answered with none, because one left suspended
// would never finish.
void YouTubeBridgeCommands::abandon()
{
    auto acks = std::exchange(pendingAcks_, {});
    for (auto& [id, entry] : acks) {
        if (entry.awaited) {
            entry.done(std::nullopt);
        }
    }
}

} // namespace larkspin
