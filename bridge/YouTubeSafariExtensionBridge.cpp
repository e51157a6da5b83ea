#include "bridge/YouTubeSafariExtensionBridge.h"

#include "app/logging/LogService.h"
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "bridge/wire/YouTubeNavigationPolicy.h"
#include "core/AppNotifications.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

namespace larkspin {

using namespace std::chrono_literals;

struct YouTubeSafariExtensionBridge::Connection {
    QTcpSocket* socket = nullptr;
    FrameDecoder decoder{YouTubeBridgeConstants::kMaximumFrameBytes};
    bool greeted = false;
    Clock::TimerHandle helloDeadline;
};

namespace {

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool refusedAsFirstFrame(YouTubeBridgeMessageType type)
{
    switch (type) {
    case YouTubeBridgeMessageType::hello:
    case YouTubeBridgeMessageType::commandAck:
    case YouTubeBridgeMessageType::stateUpdate:
    case YouTubeBridgeMessageType::error:
        return false;
    default:
        return true;
    }
}

} // namespace

YouTubeSafariExtensionBridge::YouTubeSafariExtensionBridge(Clock& clock, Settings settings, QObject* parent)
    : QObject(parent), m_clock(clock), m_settings(std::move(settings))
{
    if (m_settings.port == 0) {
        m_settings.port = YouTubeBridgeConstants::loopbackPort();
    }
}

YouTubeSafariExtensionBridge::~YouTubeSafariExtensionBridge()
{
    m_pendingAcks.clear();
    const auto close = [](Connection* c) {
        if (c && c->socket) {
            c->socket->disconnect();
            c->socket->abort();
            delete c->socket;
        }
    };
    for (auto& [raw, c] : m_pending) {
        close(c.get());
    }
    for (auto& [raw, c] : m_safari) {
        close(c.get());
    }
    close(m_chrome.get());
}

void YouTubeSafariExtensionBridge::log(const QString& line) const
{
    LogService::shared().log(line, QStringLiteral("youtube"));
}

void YouTubeSafariExtensionBridge::setStatus(const Status& status)
{
    if (status == m_status) {
        return;
    }
    m_status = status;
    emit statusChanged();
}

bool YouTubeSafariExtensionBridge::isListening() const
{
    return m_listener && m_listener->isListening();
}

quint16 YouTubeSafariExtensionBridge::listeningPort() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void YouTubeSafariExtensionBridge::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    startListenerWithRetry();
}

void YouTubeSafariExtensionBridge::startListenerWithRetry()
{
    auto* server = new QTcpServer(this);
    // Loopback only: nothing on another interface may ever reach the bridge.
    if (!server->listen(QHostAddress::LocalHost, m_settings.port)) {
        const bool inUse = server->serverError() == QAbstractSocket::AddressInUseError;
        const QString text = inUse ? QStringLiteral("Larkspin's connection port (%1) is in use by another app. Retrying…")
                                         .arg(m_settings.port)
                                   : QStringLiteral("Failed to start local listener");
        log(QStringLiteral("failed to start local listener (%1) inUse=%2 attempt=%3")
                .arg(server->errorString(), inUse ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(m_listenerRetryAttempts));
        delete server;
        setStatus(Status{m_status.extensionEnabled, false, false, text});
        scheduleListenerRetry();
        return;
    }
    m_listener = server;
    connect(server, &QTcpServer::newConnection, this, &YouTubeSafariExtensionBridge::accept);
    connect(server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        log(QStringLiteral("listener failed (%1)").arg(m_listener ? m_listener->errorString() : QString()));
        setStatus(Status{m_status.extensionEnabled, false, false,
                         QStringLiteral("Local listener failed. Reconnecting…")});
        if (m_listener) {
            m_listener->close();
            m_listener->deleteLater();
            m_listener = nullptr;
        }
        scheduleListenerRetry();
    });
    m_listenerRetryAttempts = 0;
    m_listenerRetry.cancel();
    log(QStringLiteral("listener ready (port=%1)").arg(server->serverPort()));
}

void YouTubeSafariExtensionBridge::scheduleListenerRetry()
{
    ++m_listenerRetryAttempts;
    const int exponent = std::min(m_listenerRetryAttempts, 5);
    const auto delay = std::chrono::seconds(std::min(1 << exponent, 30));
    m_listenerRetry = m_clock.after(delay, [self = QPointer(this)] {
        if (self && !self->m_listener) {
            self->startListenerWithRetry();
        }
    });
}

void YouTubeSafariExtensionBridge::accept()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        if (static_cast<int>(m_pending.size() + m_safari.size()) > kMaximumConnections - 1) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        Connection* raw = connection.get();
        connection->socket = socket;
        socket->setReadBufferSize(256 * 1024);
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { onReadable(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] {
            log(QStringLiteral("connection cancelled"));
            clearConnectionSlot(raw, QStringLiteral("cancelled"));
        });
        connection->helloDeadline = m_clock.after(m_settings.handshakeDeadline, [this, raw] {
            if (m_pending.count(raw)) {
                log(QStringLiteral("handshake timed out"));
                clearConnectionSlot(raw, QStringLiteral("handshake-timeout"));
            }
        });
        m_pending.emplace(raw, std::move(connection));
        log(QStringLiteral("accepted extension connection (pending HELLO)"));
        onReadable(raw);
    }
}

void YouTubeSafariExtensionBridge::onReadable(Connection* connection)
{
    const auto current = [&] {
        return m_pending.count(connection) || m_safari.count(connection) || m_chrome.get() == connection;
    };
    if (!current()) {
        return;
    }
    connection->decoder.append(connection->socket->readAll());
    for (;;) {
        auto next = connection->decoder.next();
        if (std::holds_alternative<std::monostate>(next)) {
            return;
        }
        if (const auto* error = std::get_if<LengthPrefixedJSON::FrameError>(&next)) {
            log(QStringLiteral("receive failed (%1)").arg(LengthPrefixedJSON::describe(*error)));
            clearConnectionSlot(connection, QStringLiteral("failed"));
            return;
        }
        handleFrame(connection, std::get<QByteArray>(next));
        if (!current()) {
            return;
        }
    }
}

void YouTubeSafariExtensionBridge::handleFrame(Connection* connection, const QByteArray& body)
{
    const auto message = YouTubeBridgeMessage::fromJsonBytes(body);
    if (!connection->greeted) {
        if (!message) {
            log(QStringLiteral("handshake receive failed (%1)").arg(message.error().message));
            setStatus(Status{m_status.extensionEnabled, m_status.connected, m_status.ready, message.error().message});
            clearConnectionSlot(connection, QStringLiteral("handshake-failed"));
            return;
        }
        receiveHello(connection, *message);
        return;
    }
    if (message) {
        handleIncoming(*message, connection);
    }
}

void YouTubeSafariExtensionBridge::receiveHello(Connection* connection, const YouTubeBridgeMessage& message)
{
    // The token is judged before the type, so a refused type with a wrong
    // token reads as a token mismatch.
    const QString expected = m_settings.token.isEmpty() ? YouTubeBridgeConstants::token() : m_settings.token;
    const bool tokenOk = message.token && (m_settings.token.isEmpty()
                                               ? YouTubeBridgeConstants::tokenMatches(*message.token)
                                               : *message.token == expected);
    if (!tokenOk) {
        log(QStringLiteral("handshake token mismatch"));
        setStatus(Status{m_status.extensionEnabled, m_status.connected, m_status.ready,
                         QStringLiteral("Unexpected extension handshake")});
        clearConnectionSlot(connection, QStringLiteral("token-mismatch"));
        return;
    }
    if (refusedAsFirstFrame(message.type)) {
        log(QStringLiteral("handshake rejected (type=%1)").arg(youTubeBridgeMessageTypeText(message.type)));
        setStatus(Status{m_status.extensionEnabled, m_status.connected, m_status.ready,
                         QStringLiteral("Unexpected extension handshake")});
        clearConnectionSlot(connection, QStringLiteral("handshake-rejected"));
        return;
    }
    if (message.source != QStringLiteral("chrome")) {
        slotConnection(connection, message, false);
    } else if (admitChromeConnection(connection)) {
        slotConnection(connection, message, true);
    } else {
        clearConnectionSlot(connection, QStringLiteral("chrome-slot-held"));
    }
}

bool YouTubeSafariExtensionBridge::admitChromeConnection(Connection* connection)
{
    if (!m_chrome || m_chrome.get() == connection) {
        return true;
    }
    const qint64 now = m_clock.nowMs();
    if (now - m_chromeLastHeardAtMs < 20'000) {
        return false;
    }
    if (m_chromeHolderProbeAtMs > 0 && now - m_chromeHolderProbeAtMs >= 1'500
        && m_chromeLastHeardAtMs < m_chromeHolderProbeAtMs) {
        log(QStringLiteral("chrome holder did not answer its probe; replacing it"));
        m_chromeHolderProbeAtMs = 0;
        clearConnectionSlot(m_chrome.get(), QStringLiteral("chrome-holder-replaced"));
        return true;
    }
    if (m_chromeHolderProbeAtMs != 0 && now - m_chromeHolderProbeAtMs <= 10'000) {
        return false;
    }
    m_chromeHolderProbeAtMs = now;
    auto ping = baseMessage(YouTubeBridgeMessageType::ping);
    ping.id = newIdentifier();
    LengthPrefixedJSON::send(ping, *m_chrome->socket);
    return false;
}

void YouTubeSafariExtensionBridge::slotConnection(Connection* connection, const YouTubeBridgeMessage& message,
                                                  bool chrome)
{
    auto node = m_pending.extract(connection);
    if (node.empty()) {
        return;
    }
    std::unique_ptr<Connection> owned = std::move(node.mapped());
    owned->greeted = true;
    owned->helloDeadline.cancel();
    const qint64 now = m_clock.nowMs();
    if (chrome) {
        m_chrome = std::move(owned);
        m_chromeLastHeardAtMs = now;
        m_chromeConnectedAtMs = now;
        m_chromeHolderProbeAtMs = 0;
        m_chromeBrowserBundleID.reset();
        if (message.browser && message.browser->size() <= 128) {
            m_chromeBrowserBundleID = message.browser;
        }
    } else {
        m_safari.emplace(connection, std::move(owned));
    }
    log(QStringLiteral("connected source=%1 safari=%2 chrome=%3")
            .arg(chrome ? QStringLiteral("chrome") : QStringLiteral("safari"))
            .arg(m_safari.size())
            .arg(m_chrome ? QStringLiteral("true") : QStringLiteral("false")));
    setStatus(Status{chrome ? m_status.extensionEnabled : true, true, false, std::nullopt});
    handleIncoming(message, connection);
    if (chrome) {
        emit chromeLinkChanged();
        emit AppNotifications::shared().chromeLinkChanged();
    }
    requestState();
}

void YouTubeSafariExtensionBridge::clearConnectionSlot(Connection* connection, const QString& reason)
{
    std::unique_ptr<Connection> owned;
    bool wasChrome = false;
    if (auto node = m_pending.extract(connection); !node.empty()) {
        owned = std::move(node.mapped());
    } else if (auto node = m_safari.extract(connection); !node.empty()) {
        owned = std::move(node.mapped());
    } else if (m_chrome.get() == connection) {
        owned = std::move(m_chrome);
        wasChrome = true;
        m_chromeBrowserBundleID.reset();
    }
    if (!owned) {
        return;
    }
    owned->helloDeadline.cancel();
    owned->socket->disconnect(this);
    owned->socket->abort();
    owned->socket->deleteLater();
    const bool wasAdmitted = owned->greeted;
    // Freed on the next turn of the loop: the caller may still be reading it.
    QMetaObject::invokeMethod(this, [c = owned.release()] { delete c; }, Qt::QueuedConnection);
    if (!wasAdmitted) {
        return;
    }
    log(QStringLiteral("connection cleared reason=%1").arg(reason));
    if (wasChrome) {
        emit chromeLinkChanged();
        emit AppNotifications::shared().chromeLinkChanged();
    }
    if (m_safari.empty() && !m_chrome) {
        setStatus(Status{m_status.extensionEnabled, false, false, m_status.lastError});
        failPendingCommandAcks();
    } else if (wasChrome) {
        failPendingCommandAcks();
    }
}

void YouTubeSafariExtensionBridge::handleIncoming(const YouTubeBridgeMessage& message, Connection* connection)
{
    if (!message.token || !YouTubeBridgeConstants::tokenMatches(*message.token)) {
        if (m_settings.token.isEmpty() || message.token != m_settings.token) {
            return; // dropped without a trace
        }
    }
    const qint64 now = m_clock.nowMs();
    if (connection && connection == m_chrome.get()) {
        m_chromeLastHeardAtMs = now;
    }
    switch (message.type) {
    case YouTubeBridgeMessageType::stateUpdate: {
        if (!message.state) {
            return;
        }
        const YouTubeTabState state = message.state->sanitized();
        if (!shouldAcceptIncomingState(state)) {
            return;
        }
        m_lastState = state;
        setStatus(Status{m_status.extensionEnabled, m_status.connected, true, m_status.lastError});
        emit lastStateChanged();
        return;
    }
    case YouTubeBridgeMessageType::commandAck: {
        if (!message.ack) {
            return;
        }
        YouTubeCommandAck ack = *message.ack;
        if (ack.state) {
            ack.state = ack.state->sanitized();
        }
        ack.commandId = ack.commandId.left(128);
        m_lastCommandAck = ack;
        emit lastCommandAckChanged();
        Status next = m_status;
        next.ready = true;
        next.lastError = ack.ok ? std::nullopt : ack.error;
        setStatus(next);
        if (auto node = m_pendingAcks.extract(ack.commandId); !node.empty()) {
            node.mapped().timeout.cancel();
            node.mapped().done(ack);
        }
        return;
    }
    case YouTubeBridgeMessageType::pong:
        m_lastPongAtMs = now;
        setStatus(Status{m_status.extensionEnabled, m_status.connected, true, m_status.lastError});
        return;
    case YouTubeBridgeMessageType::error:
        setStatus(Status{m_status.extensionEnabled, m_status.connected, m_status.ready,
                         message.message ? std::optional<QString>(message.message->left(512)) : std::nullopt});
        if (message.message && !message.message->isEmpty()) {
            log(QStringLiteral("extension error (%1)").arg(message.message->left(512)));
        }
        return;
    default:
        return;
    }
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
    QString key;
    if (state.uuid && !state.uuid->trimmed().isEmpty()) {
        key = QStringLiteral("uuid:") + state.uuid->trimmed();
    } else if (!state.url.trimmed().isEmpty()) {
        key = QStringLiteral("url:") + state.url.trimmed();
    } else {
        key = QStringLiteral("fallback");
    }
    const qint64 updatedAt = state.updatedAtMs >= 1 ? state.updatedAtMs : 0;
    const qint64 latestSeq = m_latestSeqByStreamKey.value(key, 0);
    const qint64 latestUpdatedAt = m_latestUpdatedAtByStreamKey.value(key, 0);
    if (state.seq < latestSeq) {
        static const QStringList quick = {QStringLiteral("play"), QStringLiteral("playing"), QStringLiteral("pause"),
                                          QStringLiteral("ended"), QStringLiteral("toggle"), QStringLiteral("ack")};
        const qint64 allowance = (quick.contains(reason) || origin == u"command") ? 40 : 250;
        if (updatedAt <= latestUpdatedAt + allowance) {
            return false;
        }
        log(QStringLiteral("accept seq reset key=%1 seq=%2->%3 timeReset=true").arg(key).arg(latestSeq).arg(state.seq));
    }
    m_latestSeqByStreamKey.insert(key, state.seq);
    m_latestUpdatedAtByStreamKey.insert(key, updatedAt);
    return true;
}

YouTubeBridgeMessage YouTubeSafariExtensionBridge::baseMessage(YouTubeBridgeMessageType type) const
{
    YouTubeBridgeMessage m;
    m.type = type;
    m.token = m_settings.token.isEmpty() ? YouTubeBridgeConstants::token() : m_settings.token;
    m.timestampMs = m_clock.nowMs();
    return m;
}

bool YouTubeSafariExtensionBridge::dispatch(const YouTubeBridgeMessage& message)
{
    // The Chrome slot first while it is held, else every Safari-side relay.
    if (m_chrome) {
        return LengthPrefixedJSON::send(message, *m_chrome->socket);
    }
    bool sent = false;
    for (auto& [raw, connection] : m_safari) {
        sent = LengthPrefixedJSON::send(message, *connection->socket) || sent;
    }
    if (!sent) {
        setStatus(Status{m_status.extensionEnabled, false, false,
                         QStringLiteral("Extension not connected. Open a YouTube tab in Safari or Chrome.")});
    }
    return sent;
}

void YouTubeSafariExtensionBridge::sendCommand(YouTubeBridgeCommandName command,
                                               std::optional<YouTubeBridgeCommandParams> params)
{
    sendCommandAwaitAck(command, std::move(params), 0ms, {});
}

void YouTubeSafariExtensionBridge::sendCommandAwaitAck(YouTubeBridgeCommandName command,
                                                       std::optional<YouTubeBridgeCommandParams> params,
                                                       Clock::Duration timeout, AckCallback done)
{
    const QString id = newIdentifier();
    auto message = baseMessage(YouTubeBridgeMessageType::command);
    message.id = id;
    message.command = command;
    if (command == YouTubeBridgeCommandName::openURL) {
        // Checked before any road: only an https YouTube address leaves the app.
        const auto url = YouTubeNavigationPolicy::safeYouTubeNavigationURL(params ? params->url : std::nullopt);
        if (!url) {
            log(QStringLiteral("refused openURL to a non-YouTube or non-https URL"));
            if (done) {
                done(std::nullopt);
            }
            return;
        }
        params->url = params->url->trimmed();
    }
    message.params = std::move(params);
    if (done) {
        m_ignoreHeartbeatUntilMs = std::max(m_ignoreHeartbeatUntilMs, *message.timestampMs + 450);
        PendingAck pending;
        pending.done = std::move(done);
        pending.timeout = m_clock.after(std::max<Clock::Duration>(timeout, 100ms), [this, id] {
            if (auto node = m_pendingAcks.extract(id); !node.empty()) {
                node.mapped().done(std::nullopt);
            }
        });
        m_pendingAcks.emplace(id, std::move(pending));
    }
    log(QStringLiteral("sendCommand %1 id=%2").arg(youTubeBridgeCommandNameText(command), id));
    dispatch(message);
}

void YouTubeSafariExtensionBridge::requestState()
{
    const auto message = baseMessage(YouTubeBridgeMessageType::queryState);
    if (m_chrome) {
        LengthPrefixedJSON::send(message, *m_chrome->socket);
    }
    for (auto& [raw, connection] : m_safari) {
        LengthPrefixedJSON::send(message, *connection->socket);
    }
}

void YouTubeSafariExtensionBridge::failPendingCommandAcks()
{
    auto pending = std::exchange(m_pendingAcks, {});
    for (auto& [id, entry] : pending) {
        entry.timeout.cancel();
        entry.done(std::nullopt);
    }
}

} // namespace larkspin
