/*
 * Carries messages between the app and the Safari pages. App input arrives through
 * handleAppMessage, for socket frames, or handleContainingAppMessage, for SafariServices messages;
 * commands from both end in broadcastCommandToAllPages. States, acks, errors and pongs go back
 * through writeFrame, which needs a connected link, a token and a socket, and may itself drop the
 * link. A command id ties a socket command to its answer: a pending timer is kept under that id
 * until the page acks, or else it produces a failed ack. PageRecord remembers what was last
 * forwarded, so unchanged states are sent less often.
 */
#include "safari-extension/SafariHandlerCore.h"

#include "bridge/wire/YouTubeBridgeConstants.h"
#include "bridge/wire/YouTubeNavigationPolicy.h"
#include "safari-extension/SafariPageMessagePolicy.h"

#include <QTcpSocket>

#include <algorithm>

namespace larkspin {

void SafariHandlerCore::handleAppMessage(const YouTubeBridgeMessage& message)
{
    // Once a token is held, a frame with a different token or none is ignored without an answer,
    // and the link stays up. While no token is held, this check lets the frame pass.
    if (m_appToken && message.token != m_appToken) {
        return;
    }
    switch (message.type) {
    case YouTubeBridgeMessageType::ping:
        log(QStringLiteral("app ping"));
        sendPong(message.id);
        break;
    case YouTubeBridgeMessageType::queryState:
        log(QStringLiteral("app query state"));
        // The cached state goes out first so the app has something at once; the pages are then
        // asked for fresh states, which come back later as LK_STATE messages.
        forwardMostRecentState(QStringLiteral("query"));
        dispatchToAllPages(QStringLiteral("LK_QUERY_STATE"));
        break;
    case YouTubeBridgeMessageType::command:
        handleAppCommand(message);
        break;
    default:
        break;
    }
}

void SafariHandlerCore::handleAppCommand(const YouTubeBridgeMessage& message)
{
    log(QStringLiteral("app command=%1")
            .arg(message.command ? youTubeBridgeCommandNameText(*message.command) : QStringLiteral("-")));
    if (!message.command) {
        return;
    }
    const QString id = message.id.value_or(QString());
    // Checked before the broadcast, so a refused URL reaches no page. The nack is sent at once and
    // no watchdog is started; without an id there is nothing to answer to, and the refusal is only
    // logged.
    if (*message.command == YouTubeBridgeCommandName::openURL
        && !YouTubeNavigationPolicy::safeYouTubeNavigationURL(message.params ? message.params->url : std::nullopt)) {
        log(QStringLiteral("refused openURL to a non-YouTube or non-https URL"));
        if (!id.isEmpty()) {
            forwardCommandAck(syntheticNack(id, QStringLiteral("unsafe-url")));
        }
        return;
    }
    std::optional<QString> target = message.targetUUID ? std::optional(message.targetUUID->trimmed()) : std::nullopt;
    // A target of blanks counts as no target, which leaves the choice of page to the broadcast.
    if (target && target->isEmpty()) {
        target.reset();
    }
    broadcastCommandToAllPages(*message.command, message.params, target, message.id, message.timestampMs);
    startAckWatchdog(message.id, *message.command);
}

// Arms one timer per command id. If no page has acked when it fires, onAckWatchdog answers in the
// page's place, so the app is not left waiting. A command without an id cannot be matched to an
// ack, so it gets no timer.
void SafariHandlerCore::startAckWatchdog(const std::optional<QString>& commandID, YouTubeBridgeCommandName command)
{
    if (!commandID || commandID->isEmpty()) {
        return;
    }
    const QString id = *commandID;
    // Replacing the entry ends the previous watchdog of the same id.
    m_pendingAckTimers.insert(
        id, std::make_shared<Clock::TimerHandle>(
                m_clock.after(std::chrono::milliseconds(kPendingAckTimeoutMs), [this, id, command] {
                    post([this, id, command] { onAckWatchdog(id, command); });
                })));
}

void SafariHandlerCore::onAckWatchdog(const QString& commandID, YouTubeBridgeCommandName command)
{
    // The map entry decides who answers. The LK_COMMAND_ACK branch of handlePageMessage removes
    // the same entry, so if the page's ack was handled first, remove finds nothing and no second
    // answer goes out.
    if (!m_pendingAckTimers.remove(commandID)) {
        return;
    }
    log(QStringLiteral("no ack for command=%1 — sending synthetic NACK (tab likely suspended)")
            .arg(youTubeBridgeCommandNameText(command)));
    forwardCommandAck(syntheticNack(commandID, QStringLiteral("tab-unresponsive")));
}

// Builds a failed ack that no page sent. It carries no tab state and a seq of 0, and its reason
// string is what tells the app why the command failed.
YouTubeCommandAck SafariHandlerCore::syntheticNack(const QString& commandID, const QString& reason) const
{
    YouTubeCommandAck ack;
    ack.commandId = commandID;
    ack.ok = false;
    ack.error = reason;
    ack.seq = 0;
    ack.updatedAtMs = nowMs();
    return ack;
}

// Decides whether a state is worth a frame and, when it says yes, records it as forwarded. Call it
// only when a yes will be followed by the send, or the record claims a frame that never went out.
// A changed signature passes at once, whatever the time since the last frame.
bool SafariHandlerCore::shouldForwardState(const YouTubeTabState& state, PageRecord& record, qint64 now)
{
    const QString signature = SafariPageMessagePolicy::stateSignature(state);
    const qint64 bucket = SafariPageMessagePolicy::timeBucket(state.currentTime);
    if (record.lastForwardedSignature == signature) {
        // With an unchanged signature both tests must pass: enough time and a new half-second
        // bucket. Say a playing tab was last forwarded at 10000 ms in bucket 24. A state at 10300
        // is too early; one at 10500 still in bucket 24 is dropped; one at 10500 in bucket 25 is
        // sent. A paused tab whose position stands still is therefore not repeated.
        const qint64 minimumGap = state.playing ? 450 : 1200;
        if (now - record.lastForwardedAtMs < minimumGap || bucket == record.lastForwardedTimeBucket) {
            return false;
        }
        record.lastForwardedTimeBucket = bucket;
        record.lastForwardedAtMs = now;
        return true;
    }
    record.lastForwardedSignature = signature;
    record.lastForwardedTimeBucket = bucket;
    record.lastForwardedAtMs = now;
    return true;
}

void SafariHandlerCore::forwardState(const YouTubeTabState& state)
{
    YouTubeBridgeMessage message;
    message.type = YouTubeBridgeMessageType::stateUpdate;
    message.state = state;
    writeFrame(std::move(message));
}

void SafariHandlerCore::forwardCommandAck(const YouTubeCommandAck& ack)
{
    YouTubeBridgeMessage message;
    message.type = YouTubeBridgeMessageType::commandAck;
    // The command id is set on the message itself as well as inside the ack.
    message.id = ack.commandId;
    message.ack = ack;
    writeFrame(std::move(message));
}

void SafariHandlerCore::forwardError(const QString& text)
{
    YouTubeBridgeMessage message;
    message.type = YouTubeBridgeMessageType::error;
    message.message = text;
    writeFrame(std::move(message));
}

void SafariHandlerCore::sendPong(const std::optional<QString>& id)
{
    YouTubeBridgeMessage message;
    message.type = YouTubeBridgeMessageType::pong;
    message.id = id;
    writeFrame(std::move(message));
}

// Sends one cached state without asking a page: that of the active page if it has one, else the
// newest among the records. When no record holds a state, nothing is sent.
void SafariHandlerCore::forwardMostRecentState(const QString& reason)
{
    // Must come first, because activePageID is read straight after it.
    m_registry.selectActivePage(std::nullopt, nowMs());
    if (m_registry.activePageID) {
        const auto record = m_registry.find(*m_registry.activePageID);
        if (record && record->lastState) {
            log(QStringLiteral("forward cached state reason=%1 active=true").arg(reason));
            forwardState(*record->lastState);
            return;
        }
    }
    const PageRecord* newest = nullptr;
    for (const auto& entry : m_registry.entries()) {
        const PageRecord& r = *entry.second;
        // On equal timestamps the entry met later wins, because of the >=.
        if (r.lastState && (!newest || r.lastState->updatedAtMs >= newest->lastState->updatedAtMs)) {
            newest = &r;
        }
    }
    if (newest) {
        log(QStringLiteral("forward cached state reason=%1 active=false").arg(reason));
        forwardState(*newest->lastState);
    }
}

// Takes the message by value because it stamps the current token and time on it, replacing
// whatever the caller set there. Failures are logged and the frame is lost; callers get no result.
void SafariHandlerCore::writeFrame(YouTubeBridgeMessage message)
{
    // No link, no frame: nothing is queued for later.
    if (!m_isAppConnected || !m_appToken || !m_connection) {
        return;
    }
    message.token = m_appToken;
    message.timestampMs = nowMs();
    const auto object = message.toJson();
    if (!object) {
        log(QStringLiteral("dropped frame: %1").arg(object.error().message));
        return;
    }
    const auto written = LengthPrefixedJSON::write(*object, *m_connection, YouTubeBridgeConstants::kMaximumFrameBytes);
    if (!written) {
        log(QStringLiteral("dropped frame: %1").arg(written.error().message));
        return;
    }
    // Measured after the write, so the frame that crosses the limit is already in the socket's
    // buffer. dropLink aborts the socket, which discards the unsent bytes, and m_connection is
    // null when this returns.
    if (m_connection->bytesToWrite() > kMaximumUnsentBytes) {
        dropLink(QStringLiteral("app does not read its frames (%1 bytes unsent); disconnecting")
                     .arg(m_connection->bytesToWrite()),
                 QStringLiteral("app-not-reading"));
    }
}

void SafariHandlerCore::handleContainingAppMessage(const QString& name, const std::optional<QVariantMap>& userInfo)
{
    if (name == QLatin1String("LK_APP_CONNECT")) {
        const auto request = SafariPageMessagePolicy::appConnect(userInfo);
        if (!request) {
            log(QStringLiteral("app connect payload invalid"));
            return;
        }
        // A connect request with the token already in use is taken as a sign that the socket is
        // dead, so it dials again. While a dial is in progress, a request within 1999 ms of the
        // last attempt is ignored: after an attempt at 5000, one at 6999 is dropped and one at
        // 7000 replaces the dial.
        if (m_isAppConnected && m_appToken == request->token) {
            log(QStringLiteral("app connect while marked connected — socket presumed stale, reconnecting"));
        } else if (m_isAppConnecting && nowMs() - m_lastConnectAttemptAtMs <= 1999) {
            log(QStringLiteral("app connect ignored (handshake in flight)"));
            return;
        }
        // The time is noted here too, so the dial spacing in ensureConnectedToContainingApp counts
        // this attempt. The token has to be in place before the socket connects, since sendHello
        // reads it then.
        m_lastConnectAttemptAtMs = nowMs();
        m_appToken = request->token;
        log(QStringLiteral("app connect requested port=%1").arg(request->port));
        connectToContainingApp(request->port);
    } else if (name == QLatin1String("LK_APP_COMMAND")) {
        const auto request = SafariPageMessagePolicy::appCommand(userInfo);
        if (!request) {
            log(QStringLiteral("app command payload invalid"));
            return;
        }
        log(QStringLiteral("app command via SafariServices=%1").arg(youTubeBridgeCommandNameText(request->command)));
        const auto nonEmpty = [](const std::optional<QString>& text) {
            return text && !text->isEmpty() ? text : std::nullopt;
        };
        broadcastCommandToAllPages(request->command, request->params, request->targetUUID,
                                   nonEmpty(request->commandID), request->issuedAtMs);
    } else if (name == QLatin1String("LK_APP_QUERY_STATE")) {
        log(QStringLiteral("app query state via SafariServices"));
        forwardMostRecentState(QStringLiteral("query"));
        dispatchToAllPages(QStringLiteral("LK_QUERY_STATE"));
    }
}

} // namespace larkspin
