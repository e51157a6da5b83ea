/*
 * Owns the loopback TCP link to the app: dialling, the hello, reading frames, dropping and
 * redialling. ensureConnectedToContainingApp starts an attempt when pages exist and none is under
 * way; connectToContainingApp replaces the socket, onConnectionReady greets the app, and
 * readFrames passes decoded messages to handleAppMessage. Failures lead to dropLink, which
 * schedules the next attempt. m_connection names the current socket, and the handlers compare
 * their own socket with it before acting. m_isAppConnected and m_isAppConnecting are never both
 * true.
 */
#include "safari-extension/SafariHandlerCore.h"

#include "bridge/wire/BridgeHello.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "safari-extension/SafariPageMessagePolicy.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace larkspin {

namespace {

using std::chrono::milliseconds;

} // namespace

void SafariHandlerCore::ensureConnectedToContainingApp(const QString& reason)
{
    // With no page registered there is nothing to report, so dialling stops until a page sends a
    // message.
    if (m_registry.isEmpty()) {
        stopConnectTimer();
        return;
    }
    // The timer is armed before the early returns below, so an attempt that is skipped or still
    // pending is looked at again on a later tick.
    ensureConnectTimer();
    if (m_isAppConnected) {
        stopConnectTimer();
        return;
    }
    if (m_isAppConnecting) {
        return;
    }
    const qint64 now = nowMs();
    // Page messages, the tick and the redial timer can all arrive here close together; the spacing
    // keeps them from dialling in a burst.
    if (now - m_lastConnectAttemptAtMs < kDialSpacingMs) {
        return;
    }
    m_lastConnectAttemptAtMs = now;
    // A token received with LK_APP_CONNECT is kept; the one from the settings only fills the gap.
    if (!m_appToken) {
        m_appToken = m_settings.token;
    }
    m_isAppConnecting = true;
    log(QStringLiteral("connecting to app loopback reason=%1").arg(reason));
    connectToContainingApp(m_settings.port);
}

// Replaces any existing socket and starts a new dial. It checks neither spacing nor a running
// attempt; that is up to the callers. Pages are told they are disconnected until onConnectionReady
// reports otherwise.
void SafariHandlerCore::connectToContainingApp(quint16 port)
{
    m_isAppConnected = false;
    m_isAppConnecting = true;
    if (m_connection) {
        // Replaced: its later events find it is no longer the current one.
        QTcpSocket* old = m_connection;
        m_connection = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    m_transientRetryTimer.cancel();
    log(QStringLiteral("dial app loopback port=%1").arg(port));
    auto* socket = new QTcpSocket(this);
    // A peer cannot make the link buffer more than this beyond what the
    // decoder holds of one frame.
    socket->setReadBufferSize(256 * 1024);
    m_connection = socket;
    // A fresh decoder, so that half a frame left from the old socket is not joined to the first
    // bytes of the new one.
    m_decoder = FrameDecoder(YouTubeBridgeConstants::kMaximumFrameBytes);
    connect(socket, &QTcpSocket::connected, this, [this, socket] { onConnectionReady(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError) { onConnectionLost(socket, socket->errorString()); });
    // When the app closes, Qt emits errorOccurred and then disconnected. If the first one leads to
    // dropLink, the socket is detached there and the second is no longer delivered.
    connect(socket, &QTcpSocket::disconnected, this,
            [this, socket] { onConnectionLost(socket, QStringLiteral("the app closed the connection")); });
    socket->connectToHost(QHostAddress::LocalHost, port);
    setBootstrapFlags(false);
    dispatchToAllPages(QStringLiteral("LK_CONNECTED"), QVariantMap{{QStringLiteral("connected"), false}});
}

// The order matters. The connected flag is set first because writeFrame refuses to send without
// it, and the hello is written before the other frames. The bootstrap flags go up with the
// broadcast, so a later page hello does not make handlePageMessage announce the connection again.
void SafariHandlerCore::onConnectionReady(QTcpSocket* socket)
{
    if (socket != m_connection) {
        return;
    }
    log(QStringLiteral("app connection ready"));
    m_consecutiveNoDataFrames = 0;
    m_isAppConnected = true;
    m_isAppConnecting = false;
    stopConnectTimer();
    sendHello(*socket);
    setBootstrapFlags(true);
    dispatchToAllPages(QStringLiteral("LK_CONNECTED"), QVariantMap{{QStringLiteral("connected"), true}});
    forwardMostRecentState(QStringLiteral("query"));
    dispatchToAllPages(QStringLiteral("LK_QUERY_STATE"));
    forwardMostRecentState(QStringLiteral("connect"));
    // The writes above may already have dropped the link; readFrames checks for that before it
    // reads. The pointer is still valid then, because dropLink deletes the socket with
    // deleteLater.
    readFrames(socket); // bytes that came with the connection
}

void SafariHandlerCore::onConnectionLost(QTcpSocket* socket, const QString& description)
{
    if (socket != m_connection) {
        return;
    }
    if (!m_isAppConnected) {
        dropLink(QStringLiteral("app connection failed: %1").arg(description), QStringLiteral("connection-failed"));
        return;
    }
    // A description that matches the known "no data" texts does not end the link: reading is tried
    // again after a short delay. The counter is reset by the next good message.
    if (SafariPageMessagePolicy::isTransientReceiveError(std::nullopt, description)) {
        ++m_consecutiveNoDataFrames;
        // Logs retries 1 to 4, then 20, 40 and so on, to keep a long run from filling the log.
        if (m_consecutiveNoDataFrames < 5 || m_consecutiveNoDataFrames % 20 == 0) {
            log(QStringLiteral("app receive transient no-data frame retry=%1").arg(m_consecutiveNoDataFrames));
        }
        m_transientRetryTimer = m_clock.after(milliseconds(kTransientRetryMs), [this, socket] {
            post([this, socket] { readFrames(socket); });
        });
        return;
    }
    dropLink(QStringLiteral("app receive failed; disconnecting (%1)").arg(description), QStringLiteral("receive-failed"));
}

void SafariHandlerCore::onReadable(QTcpSocket* socket)
{
    if (socket == m_connection && m_isAppConnected) {
        readFrames(socket);
    }
}

// Moves all waiting bytes into the decoder and handles every complete frame found. An incomplete
// frame stays in the decoder until more bytes arrive. A bad frame or an unreadable message ends
// the link instead of being skipped.
void SafariHandlerCore::readFrames(QTcpSocket* socket)
{
    if (socket != m_connection || !m_isAppConnected) {
        return;
    }
    m_decoder.append(socket->readAll());
    // Tested again on each round because handleAppMessage can write a reply, and a write can drop
    // the link.
    while (socket == m_connection) {
        auto next = m_decoder.next();
        if (std::holds_alternative<std::monostate>(next)) {
            return;
        }
        if (const auto* error = std::get_if<LengthPrefixedJSON::FrameError>(&next)) {
            dropLink(QStringLiteral("app receive failed; disconnecting (%1)").arg(LengthPrefixedJSON::describe(*error)),
                     QStringLiteral("receive-failed"));
            return;
        }
        const auto message = YouTubeBridgeMessage::fromJsonBytes(std::get<QByteArray>(next));
        if (!message) {
            dropLink(QStringLiteral("app receive failed; disconnecting (%1)").arg(message.error().message),
                     QStringLiteral("receive-failed"));
            return;
        }
        m_consecutiveNoDataFrames = 0;
        handleAppMessage(*message);
    }
}

// Ends the current link, tells the pages and plans a redial. The flags are cleared before
// scheduling, since ensureConnectedToContainingApp does not dial while either is set.
void SafariHandlerCore::dropLink(const QString& logLine, const QString& redialReason)
{
    log(logLine);
    m_isAppConnected = false;
    m_isAppConnecting = false;
    m_consecutiveNoDataFrames = 0;
    m_transientRetryTimer.cancel();
    setBootstrapFlags(false);
    dispatchToAllPages(QStringLiteral("LK_CONNECTED"), QVariantMap{{QStringLiteral("connected"), false}});
    if (QTcpSocket* socket = m_connection) {
        m_connection = nullptr;
        socket->disconnect(this);
        socket->abort();
        // Deletion is deferred because this can run inside one of the socket's own signals, for
        // example from readyRead through readFrames.
        socket->deleteLater();
    }
    scheduleAppReconnect(redialReason);
}

// The flag on a record says that its page has been told about the present link. Clearing it lets
// the next LK_PAGE_HELLO on a new link send that news.
void SafariHandlerCore::setBootstrapFlags(bool sent)
{
    for (const auto& entry : m_registry.entries()) {
        entry.second->didSendConnectedBootstrap = sent;
    }
}

void SafariHandlerCore::ensureConnectTimer()
{
    // A running timer is left alone; restarting it on each page message would keep pushing the
    // tick back.
    if (m_connectTimer.isActive()) {
        return;
    }
    m_connectTimer = m_clock.after(milliseconds(kFirstConnectTickMs), [this] { post([this] { connectTick(); }); });
}

void SafariHandlerCore::connectTick()
{
    // Rearmed before the attempt, because ensureConnectedToContainingApp may decide to stop the
    // timer. The other way round, the stopped timer would be started again.
    m_connectTimer = m_clock.after(milliseconds(kConnectTickMs), [this] { post([this] { connectTick(); }); });
    ensureConnectedToContainingApp(QStringLiteral("timer"));
}

void SafariHandlerCore::stopConnectTimer()
{
    m_connectTimer.cancel();
}

void SafariHandlerCore::scheduleAppReconnect(const QString& reason)
{
    if (m_registry.isEmpty()) {
        stopConnectTimer();
        return;
    }
    ensureConnectTimer();
    // Runs beside the connect timer. Whichever comes first starts the dial, and the other then
    // finds an attempt in progress or a finished link.
    m_redialTimer = m_clock.after(milliseconds(kRedialDelayMs), [this, reason] {
        post([this, reason] { ensureConnectedToContainingApp(reason); });
    });
}

// Writes straight to the socket rather than through writeFrame, since the hello is not a
// YouTubeBridgeMessage. Without a token no hello is sent, and a failed write is logged but does
// not end the link.
void SafariHandlerCore::sendHello(QTcpSocket& socket)
{
    if (!m_appToken) {
        return;
    }
    log(QStringLiteral("send HELLO"));
    const QJsonObject hello = BridgeHello::object({.token = *m_appToken,
                                                  .source = std::nullopt,
                                                  .version = std::nullopt,
                                                  .browser = std::nullopt,
                                                  .timestampMs = nowMs()});
    if (const auto written = LengthPrefixedJSON::write(hello, socket, YouTubeBridgeConstants::kMaximumFrameBytes);
        !written) {
        log(QStringLiteral("dropped HELLO: %1").arg(written.error().message));
    }
}

} // namespace larkspin
