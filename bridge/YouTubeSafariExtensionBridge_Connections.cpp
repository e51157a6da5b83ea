/*
 * Runs the loopback end of the link to the browser extension: it opens the listener, takes in
 * sockets and decides which of them may speak for a browser. A socket starts in m_pending, and its
 * first valid frame moves it through slotConnection into m_safari, which holds many, or m_chrome,
 * which holds one. A second Chrome connection is admitted, put on audition or refused, depending
 * on how alive the holder looks. Once admitted, its frames go to handleIncoming. Teardown runs
 * through clearConnectionSlot, which also settles who receives commands; an unset
 * m_activeCommandSource stands for Safari.
 */
#include "bridge/YouTubeBridgePolicy.h"

#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/YouTubeSafariExtensionBridge_Private.h"
#include "core/async/NextTurn.h"
#include "platform/linux/PeerOwner.h"

#include <QPointer>
#include <QTcpServer>

namespace larkspin {

using namespace std::chrono_literals;
using bridgedetail::flag;

namespace {

// Only these four types may open a connection. Any other, a ping or pong included, is turned away
// as a first frame, even though a pong is handled once the connection is admitted.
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

const QString kChrome = QStringLiteral("chrome");

} // namespace

void YouTubeSafariExtensionBridge::startListenerWithRetry()
{
    // Kept in a local until listen succeeds, so m_listener is non-null only for a server that is
    // listening; the retry callback relies on that.
    auto* server = new QTcpServer(this);
    // Loopback only: nothing on another interface may ever reach the bridge.
    if (!server->listen(QHostAddress::LocalHost, m_settings.port)) {
        const bool inUse = server->serverError() == QAbstractSocket::AddressInUseError;
        // Names the real port: dev and staging builds listen elsewhere.
        const QString text = inUse ? QStringLiteral("Larkspin's connection port (%1) is in use by another app. Retrying…")
                                         .arg(m_settings.port)
                                   : QStringLiteral("Failed to start local listener");
        // A port held by another copy of the app stays held: one line when
        // the trouble begins or changes, not one per retry.
        if (noteListenerTrouble(text)) {
            log(QStringLiteral("failed to start local listener (%1) inUse=%2 attempt=%3")
                    .arg(server->errorString(), flag(inUse))
                    .arg(m_listenerRetryAttempts));
        }
        // The error text has already been read from the server by this point, so it can go. The
        // next attempt builds a fresh one.
        delete server;
        setStatus(Status{m_status.extensionEnabled, false, false, text});
        scheduleListenerRetry();
        return;
    }
    m_listener = server;
    connect(server, &QTcpServer::newConnection, this, &YouTubeSafariExtensionBridge::accept);
    // Runs from within the server's own signal, hence deleteLater and not delete. m_listener must
    // be null afterwards, or the retry callback would take the listener for a working one and do
    // nothing.
    connect(server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        const QString text = QStringLiteral("Local listener failed. Reconnecting…");
        if (noteListenerTrouble(text)) {
            log(QStringLiteral("listener failed (%1)").arg(m_listener ? m_listener->errorString() : QString()));
        }
        setStatus(Status{m_status.extensionEnabled, false, false, text});
        if (m_listener) {
            m_listener->close();
            m_listener->deleteLater();
            m_listener = nullptr;
        }
        scheduleListenerRetry();
    });
    // Success wipes the retry history: delays start again from the first attempt, and the same
    // trouble text is logged anew if it comes back later.
    m_listenerRetryAttempts = 0;
    m_listenerRetry.cancel();
    m_listenerTrouble.reset();
    // Logs the port actually bound, which differs from the setting when that is 0 and the system
    // picks one.
    log(QStringLiteral("listener ready (port=%1)").arg(server->serverPort()));
    dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    dispatchQueryStateFallback();
    startMaintenanceLoop();
}

// The counter goes up before the delay is asked for, so the first retry uses the delay for attempt
// 1. It keeps growing until a listen succeeds.
void YouTubeSafariExtensionBridge::scheduleListenerRetry()
{
    ++m_listenerRetryAttempts;
    m_listenerRetry = m_clock.after(YouTubeBridgePolicy::listenerRetryDelay(m_listenerRetryAttempts),
                                    [self = QPointer(this)] {
                                        // The bridge may be gone or already listening when the
                                        // timer fires; a second server on the same port must not
                                        // be started then.
                                        if (self && !self->m_listener) {
                                            self->startListenerWithRetry();
                                        }
                                    });
}

// Returns true just when the text differs from the last one noted. Three failures in a row with
// the same text give true, false, false, so one log line.
bool YouTubeSafariExtensionBridge::noteListenerTrouble(const QString& text)
{
    if (m_listenerTrouble == text) {
        return false;
    }
    m_listenerTrouble = text;
    return true;
}

void YouTubeSafariExtensionBridge::accept()
{
    // One signal can stand for several waiting sockets, so the queue is drained. m_listener is
    // tested on each pass because work done in the loop body could drop it.
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        if (!isFromOwnUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Refuses the newcomer once m_pending and m_safari together hold kMaximumConnections. The
        // Chrome holder is not part of this sum, whereas auditioning connections are, since they
        // stay in m_pending.
        if (static_cast<int>(m_pending.size() + m_safari.size()) > kMaximumConnections - 1) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        // The raw pointer is the connection's identity from here on: the map key and what the
        // callbacks capture. It stays the same when ownership moves between slots.
        Connection* raw = connection.get();
        connection->socket = socket;
        // Caps what Qt buffers per socket at 262,144 bytes; beyond that the sender is held back
        // until onReadable drains the buffer.
        socket->setReadBufferSize(256 * 1024);
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { onReadable(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] {
            // Closing may be reported for a connection that has already lost its slot, so the
            // pointer is looked up before anything reads through it.
            if (isConnectionCurrent(raw)) {
                log(QStringLiteral("connection cancelled source=")
                    + sourceForConnection(raw).value_or(QStringLiteral("pending")));
                clearConnectionSlot(raw, QStringLiteral("cancelled"));
            }
        });
        connection->helloDeadline = m_clock.after(m_settings.handshakeDeadline, [this, raw] {
            const auto it = m_pending.find(raw);
            // The deadline applies only while no hello has been judged. An admitted connection has
            // left m_pending, and an auditioning one has a limit of its own.
            if (it != m_pending.end() && it->second->phase == Connection::Phase::pending) {
                log(QStringLiteral("handshake timed out"));
                clearConnectionSlot(raw, QStringLiteral("handshake-timeout"));
            }
        });
        m_pending.emplace(raw, std::move(connection));
        m_noTabBackoffUntilMs = 0;
        log(QStringLiteral("accepted extension connection (pending HELLO)"));
        // Bytes may have arrived before readyRead was connected, and no further signal would
        // announce them. This must follow the emplace, because onReadable ignores connections that
        // hold no slot.
        onReadable(raw);
    }
}

bool YouTubeSafariExtensionBridge::isFromOwnUser(const QTcpSocket& socket)
{
    // The token is a constant of the build and can be read from it; the
    // kernel's word on who owns the other end cannot be forged.
    const std::optional<uint> owner = PeerOwner::ofLoopbackPeer(socket.localAddress(), socket.localPort(),
                                                                socket.peerAddress(), socket.peerPort());
    if (PeerOwner::isOurUser(owner)) {
        return true;
    }
    ++m_foreignPeersRefused;
    const qint64 now = m_clock.nowMs();
    // At most one line a minute, carrying the count since the last one. Refusals at 0, 10, 20, 30
    // and 61 seconds log "1" at once and "4" at 61.
    if (!m_foreignPeerNoteAtMs || now - *m_foreignPeerNoteAtMs >= 60'000) {
        log(QStringLiteral("refused %1 loopback connection(s) of another user (last uid=%2)")
                .arg(m_foreignPeersRefused)
                .arg(owner ? QString::number(*owner) : QStringLiteral("unknown")));
        m_foreignPeerNoteAtMs = now;
        m_foreignPeersRefused = 0;
    }
    return false;
}

// Compares addresses without dereferencing, so it can be asked about a connection that has already
// been dropped. Code that may have closed a connection asks here before touching it again.
bool YouTubeSafariExtensionBridge::isConnectionCurrent(Connection* connection) const
{
    return m_pending.count(connection) || m_safari.count(connection) || (m_chrome && m_chrome.get() == connection);
}

// Gives nullopt for a connection still in m_pending, auditioning ones included, because its
// claimed source has not been accepted yet.
std::optional<QString> YouTubeSafariExtensionBridge::sourceForConnection(Connection* connection) const
{
    if (m_chrome && m_chrome.get() == connection) {
        return kChrome;
    }
    if (m_safari.count(connection)) {
        return QStringLiteral("safari");
    }
    return std::nullopt;
}

void YouTubeSafariExtensionBridge::onReadable(Connection* connection)
{
    if (!isConnectionCurrent(connection)) {
        return;
    }
    connection->decoder.append(connection->socket->readAll());
    // One read can hold several frames, or part of one. The phase is looked up afresh for each, so
    // a hello and a state update arriving together are handled as pending and then as admitted.
    for (;;) {
        auto next = connection->decoder.next();
        // No complete frame is left; the remaining bytes stay in the decoder until the next read.
        if (std::holds_alternative<std::monostate>(next)) {
            return;
        }
        // A framing error ends the connection in every phase, since the start of the next frame
        // can no longer be found. The phase only decides what is logged and shown.
        if (const auto* error = std::get_if<LengthPrefixedJSON::FrameError>(&next)) {
            const QString text = LengthPrefixedJSON::describe(*error);
            switch (connection->phase) {
            case Connection::Phase::pending:
                log(QStringLiteral("handshake receive failed (%1)").arg(text));
                setStatus(Status{m_status.extensionEnabled, m_status.connected, m_status.ready, text});
                clearConnectionSlot(connection, QStringLiteral("handshake-failed"));
                break;
            case Connection::Phase::auditioning:
                m_auditions.erase(connection);
                clearConnectionSlot(connection, QStringLiteral("chrome-audition-failed"));
                break;
            case Connection::Phase::admitted:
                log(QStringLiteral("receive failed source=%1 error=%2")
                        .arg(sourceForConnection(connection).value_or(QStringLiteral("?")), text));
                clearConnectionSlot(connection, QStringLiteral("receive-failed"));
                break;
            }
            return;
        }
        handleFrame(connection, std::get<QByteArray>(next));
        // Handling a frame may have cleared this connection, after which its decoder must not be
        // used.
        if (!isConnectionCurrent(connection)) {
            return;
        }
    }
}

// A body that does not parse closes the connection whatever its phase. A parsed one goes to the
// step that fits the phase, so nothing reaches handleIncoming before a hello has been accepted.
void YouTubeSafariExtensionBridge::handleFrame(Connection* connection, const QByteArray& body)
{
    auto message = YouTubeBridgeMessage::fromJsonBytes(body);
    switch (connection->phase) {
    case Connection::Phase::pending:
        if (!message) {
            log(QStringLiteral("handshake receive failed (%1)").arg(message.error().message));
            // A failed newcomer changes only the error text; connected and ready are carried over,
            // because other connections may be working well.
            setStatus(Status{m_status.extensionEnabled, m_status.connected, m_status.ready, message.error().message});
            clearConnectionSlot(connection, QStringLiteral("handshake-failed"));
            return;
        }
        receiveHello(connection, *message);
        return;
    case Connection::Phase::auditioning:
        if (!message) {
            m_auditions.erase(connection);
            clearConnectionSlot(connection, QStringLiteral("chrome-audition-failed"));
            return;
        }
        readAudition(connection, *message);
        return;
    case Connection::Phase::admitted:
        if (!message) {
            log(QStringLiteral("receive failed source=%1 error=%2")
                    .arg(sourceForConnection(connection).value_or(QStringLiteral("?")), message.error().message));
            clearConnectionSlot(connection, QStringLiteral("receive-failed"));
            return;
        }
        handleIncoming(*message, sourceForConnection(connection), connection);
        return;
    }
}

void YouTubeSafariExtensionBridge::receiveHello(Connection* connection, const YouTubeBridgeMessage& message)
{
    // The token is judged before the type, so a refused type with a wrong
    // token reads as a token mismatch.
    if (!tokenMatches(message.token)) {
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
    // Any source other than "chrome", a missing one included, is slotted as Safari and needs no
    // contest. Chrome has a single slot, so the order matters: admit, else audition against an
    // idle holder, else refuse.
    if (message.source != kChrome) {
        slotConnection(connection, message, message.source, std::nullopt);
    } else if (admitChromeConnection(connection)) {
        slotConnection(connection, message, kChrome, std::nullopt);
    } else if (chromeHolderIsIdle()) {
        auditionChromeConnection(connection, message);
    } else {
        clearConnectionSlot(connection, QStringLiteral("chrome-slot-held"));
    }
}

// Decides whether a newcomer may take the single Chrome slot, and probes a silent holder along the
// way. Say the holder was last heard at 0 ms. A newcomer at 25,000 triggers a ping and gets false;
// one at 26,000 gets false, as the probe is only 1,000 ms old; one at 26,500 gets true if the
// holder is still silent. No timer is involved: the verdict falls when another connection tries.
bool YouTubeSafariExtensionBridge::admitChromeConnection(Connection* connection)
{
    if (!m_chrome || m_chrome.get() == connection) {
        return true;
    }
    const qint64 now = m_clock.nowMs();
    if (now - m_chromeLastHeardAtMs < 20'000) {
        return false;
    }
    // The last condition is what counts as no answer: anything heard since the probe was sent
    // keeps the holder in place.
    if (m_chromeHolderProbeAtMs > 0 && now - m_chromeHolderProbeAtMs >= 1'500
        && m_chromeLastHeardAtMs < m_chromeHolderProbeAtMs) {
        log(QStringLiteral("chrome holder did not answer its probe; replacing it"));
        m_chromeHolderProbeAtMs = 0;
        // Not cleared: the newcomer overwrites the slot at once, so waiting
        // commands are not released in between.
        return true;
    }
    if (m_chromeHolderProbeAtMs != 0 && now - m_chromeHolderProbeAtMs <= 10'000) {
        return false;
    }
    m_chromeHolderProbeAtMs = now;
    auto ping = baseMessage(YouTubeBridgeMessageType::ping);
    ping.id = bridgedetail::newIdentifier();
    sendFrame(m_chrome.get(), ping);
    return false;
}

// Idle means connected for at least 20 seconds without a tab report in the last 20. Such a holder
// may still answer pings, which is why admitChromeConnection alone would never replace it.
bool YouTubeSafariExtensionBridge::chromeHolderIsIdle() const
{
    const qint64 now = m_clock.nowMs();
    return m_chrome && m_chromeConnectedAtMs > 0 && now - m_chromeConnectedAtMs >= 20'000
        && (m_chromeLastTabStateAtMs < 1 || now - m_chromeLastTabStateAtMs >= 20'000);
}

// The newcomer stays in m_pending, so the holder keeps its slot until readAudition sees proof of a
// tab. The hello is stored because slotConnection needs it later, and the handshake deadline gives
// way to a three-second limit.
void YouTubeSafariExtensionBridge::auditionChromeConnection(Connection* connection, const YouTubeBridgeMessage& hello)
{
    m_auditions.insert(connection);
    connection->phase = Connection::Phase::auditioning;
    connection->auditionHello = hello;
    connection->helloDeadline.cancel();
    log(QStringLiteral("chrome slot: the holder has no tab; a second Chrome connection auditions"));
    connection->auditionDeadline = m_clock.after(3s, [this, connection] {
        // Erasing succeeds only if the audition is still undecided, so a late timer cannot close a
        // connection that has won.
        if (m_auditions.erase(connection)) {
            clearConnectionSlot(connection, QStringLiteral("chrome-slot-held"));
        }
    });
}

void YouTubeSafariExtensionBridge::readAudition(Connection* connection, const YouTubeBridgeMessage& frame)
{
    if (!m_auditions.count(connection)) {
        return;
    }
    // Only a state update from a tab that is still open wins the slot. A closing report shows that
    // a tab has gone, not that there is one to control.
    const bool qualifies = tokenMatches(frame.token) && frame.type == YouTubeBridgeMessageType::stateUpdate
        && frame.state && !YouTubeBrowserPolicy::isChromeTabClosed(frame.state->eventReason, YouTubeBrowser::chrome);
    if (!qualifies) {
        return; // dropped; the audition's limit keeps running
    }
    m_auditions.erase(connection);
    connection->auditionDeadline.cancel();
    // Clearing the old holder may change both values, for instance hand commands to Safari when
    // one is connected. This is a swap within Chrome, so they are saved here and put back below.
    const auto source = m_activeCommandSource;
    const auto intended = m_intendedBrowser;
    if (m_chrome) {
        log(QStringLiteral("chrome slot: a connection with a tab replaces the idle holder"));
        clearConnectionSlot(m_chrome.get(), QStringLiteral("chrome-idle-holder-replaced"));
    }
    m_intendedBrowser = intended;
    if (source == kChrome) {
        m_activeCommandSource = kChrome;
    }
    // A copy is needed: slotConnection resets auditionHello while it still reads the message
    // passed to it.
    const YouTubeBridgeMessage hello = connection->auditionHello.value_or(frame);
    slotConnection(connection, hello, kChrome, frame);
}

// Moves a connection out of m_pending into its browser's slot and then replays the frames that got
// it there. early is the state update that won an audition, and is nullopt for a direct admission.
void YouTubeSafariExtensionBridge::slotConnection(Connection* connection, const YouTubeBridgeMessage& message,
                                                  const std::optional<QString>& source,
                                                  const std::optional<YouTubeBridgeMessage>& early)
{
    // Extraction transfers ownership without moving the Connection itself, so the pointers held by
    // callbacks stay valid. An empty node means it was admitted or dropped before.
    auto node = m_pending.extract(connection);
    if (node.empty()) {
        return;
    }
    std::unique_ptr<Connection> owned = std::move(node.mapped());
    owned->phase = Connection::Phase::admitted;
    owned->helloDeadline.cancel();
    owned->auditionDeadline.cancel();
    owned->auditionHello.reset();
    const qint64 now = m_clock.nowMs();
    const bool chrome = source == kChrome;
    if (chrome) {
        if (m_chrome) {
            // The old holder did not answer its probe: overwritten here.
            m_chrome->socket->disconnect(this);
            m_chrome->socket->abort();
            m_chrome->socket->deleteLater();
        }
        m_chrome = std::move(owned);
        // The newcomer counts as heard from now, with no probe and no tab report, so nothing from
        // the former holder weighs on the next contest.
        m_chromeLastHeardAtMs = now;
        m_chromeConnectedAtMs = now;
        m_chromeHolderProbeAtMs = 0;
        m_chromeLastTabStateAtMs = 0;
        // The browser named in the message is kept only if it is on the policy's list; otherwise
        // the bundle ID is cleared.
        const bool known = message.browser && YouTubeBrowserPolicy::chromiumBundleIDs().contains(*message.browser);
        setChromeBrowserBundleID(known ? message.browser : std::nullopt);
        if (m_settings.defaults) {
            YouTubeBrowserRouter::noteChromeExtensionConnected(m_chromeBrowserBundleID, *m_settings.defaults,
                                                               static_cast<double>(now) / 1000.0);
        }
    } else {
        m_safari.emplace(connection, std::move(owned));
    }
    // A Safari connection leaves the flag alone because chrome is tested first. For Chrome the
    // exchange uses it up even when an intent is already set, so it cannot act on a later link.
    if (chrome && std::exchange(m_chromeIntentAwaitsLink, false) && !m_intendedBrowser) {
        // Chrome left only because its browser quit: the user's choice of it
        // stands, or the restarted browser's tab would never be followed.
        m_intendedBrowser = YouTubeBrowser::chrome;
        log(QStringLiteral("chrome link back: intent chrome restored"));
    }
    if (chrome && !m_activeCommandSource && chromeTakesCommandSlot()) {
        m_activeCommandSource = kChrome;
    }
    log(QStringLiteral("connected source=%1 safari=%2 chrome=%3 browser=%4 active=%5")
            .arg(source.value_or(QStringLiteral("safari")))
            .arg(m_safari.size())
            .arg(flag(m_chrome != nullptr), m_chromeBrowserBundleID.value_or(QStringLiteral("-")),
                 m_activeCommandSource.value_or(QStringLiteral("safari"))));
    // Must come before the frames are handled: they may raise ready to true, and this would set it
    // back to false.
    setStatus(Status{chrome ? m_status.extensionEnabled : true, true, false, std::nullopt});
    // The first frame is handled as ordinary input too, because it may be an ack, a state update
    // or an error and not a bare hello.
    handleIncoming(message, source, connection);
    if (early && isConnectionCurrent(connection)) {
        handleIncoming(*early, source, connection);
    }
    if (chrome) {
        emit chromeLinkChanged();
    }
    // The lambda captures nothing and takes its values as parameters, which live in the coroutine
    // frame; captures would die with the temporary lambda at the first suspension. The stop token
    // is tested after the wait, before self is used again.
    [](YouTubeSafariExtensionBridge* self, std::stop_token lifetime) -> QCoro::Task<> {
        co_await self->probeReady(1s);
        if (!lifetime.stop_requested()) {
            self->requestState();
        }
    }(this, m_stop.get_token());
}

// Takes a connection out of whichever slot holds it, closes the socket and redirects commands. A
// second call for the same connection finds no slot and returns early, so callers need not check
// first.
void YouTubeSafariExtensionBridge::clearConnectionSlot(Connection* connection, const QString& reason)
{
    std::unique_ptr<Connection> owned;
    std::optional<QString> clearedSource;
    if (auto node = m_safari.extract(connection); !node.empty()) {
        owned = std::move(node.mapped());
        clearedSource = QStringLiteral("safari");
        // The tab records keep the connection's pointer, so they have to go before the connection
        // is freed.
        std::erase_if(m_latestSafariStateByTab,
                      [connection](const SafariStateRecord& r) { return r.connection == connection; });
    } else if (m_chrome && m_chrome.get() == connection) {
        owned = std::move(m_chrome);
        clearedSource = kChrome;
        setChromeBrowserBundleID(std::nullopt);
        m_chromeConnectedAtMs = 0;
        m_chromeLastTabStateAtMs = 0;
        const auto intended = m_intendedBrowser;
        m_intendedBrowser = YouTubeBrowserPolicy::intentAfterChromeDisconnects(intended, browserChoiceNow());
        // Remembers that the user's choice of Chrome was dropped by this disconnect alone, so that
        // slotConnection can restore it when Chrome links again.
        m_chromeIntentAwaitsLink = intended == YouTubeBrowser::chrome && !m_intendedBrowser;
    } else if (auto node = m_pending.extract(connection); !node.empty()) {
        owned = std::move(node.mapped());
    }
    m_auditions.erase(connection);
    if (!owned) {
        return;
    }
    owned->helloDeadline.cancel();
    owned->auditionDeadline.cancel();
    // Cutting the signals first keeps the abort from calling back into this method through the
    // disconnect handler.
    owned->socket->disconnect(this);
    owned->socket->abort();
    owned->socket->deleteLater();
    // Freed on the next turn of the loop: the caller may still be reading it.
    onNextTurn(this, [c = owned.release()] { delete c; });

    const bool remains = hasConnection();
    if (!remains) {
        setStatus(Status{m_status.extensionEnabled, false, false, m_status.lastError});
    }
    // Commands follow whoever is left: Safari if Chrome went, Chrome if the last Safari connection
    // went and policy lets it take over. With nobody left, waiting pings and commands are failed
    // at once, as no answer can come.
    if (m_activeCommandSource == kChrome && !m_chrome && !m_safari.empty()) {
        m_activeCommandSource.reset();
    } else if (m_activeCommandSource != kChrome && m_safari.empty() && m_chrome && chromeTakesCommandSlot()) {
        m_activeCommandSource = kChrome;
    } else if (!remains) {
        m_activeCommandSource.reset();
        failPendingPings();
        failPendingCommandAcks();
    }
    log(QStringLiteral("cleared connection slot source=%1 reason=%2 safari=%3 remaining=%4")
            .arg(clearedSource.value_or(QStringLiteral("pending")), reason)
            .arg(m_safari.size())
            .arg(flag(remains)));
    if (clearedSource == kChrome) {
        emit chromeLinkChanged();
    }
}

void YouTubeSafariExtensionBridge::cullDeadConnections(const QString& reason)
{
    // Collected first, because clearConnectionSlot removes entries from m_safari and would upset a
    // loop over it. Every Safari connection is taken, but the Chrome holder only when
    // safariStandsDown() is true.
    std::vector<Connection*> dead;
    if (m_chrome && safariStandsDown()) {
        dead.push_back(m_chrome.get());
    }
    for (const auto& [raw, c] : m_safari) {
        dead.push_back(raw);
    }
    if (dead.empty()) {
        return;
    }
    log(QStringLiteral("watchdog culling %1 dead connection(s) reason=%2").arg(dead.size()).arg(reason));
    for (Connection* c : dead) {
        clearConnectionSlot(c, reason);
    }
    // After the cull, the connect request, the state query and the tab wake-up try to bring the
    // extension back. With nothing culled, none of them runs.
    dispatchAppConnectIfNeeded(false, QStringLiteral("watchdog-cull"));
    dispatchQueryStateFallback();
    wakeYouTubeTab(false);
}

} // namespace larkspin
