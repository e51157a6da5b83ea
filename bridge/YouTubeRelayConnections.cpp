/*
 * Listens on the loopback port and keeps the extension connections from their first byte to their
 * end. accept() puts a socket in pending_; onReadable() cuts its bytes into frames, handleFrame()
 * treats them by phase, and slotConnection() moves the connection into safari_, which holds many,
 * or into the single chrome_ slot. From then on its frames go to hooks_.frame. A second Chrome
 * connection must outlast a probe of the holder or pass an audition to get the slot.
 * clearConnectionSlot() is the common way out, and since handling a frame can lead there, callers
 * check isConnectionCurrent() again afterwards.
 */
#include "bridge/YouTubeRelayConnections.h"

#include "bridge/RelayConnection.h"
#include "bridge/SafariExtensionMessaging.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeBridgeState.h"
#include "bridge/YouTubeBridgeToken.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/YouTubeSafariSide.h"
#include "bridge/YouTubeTabStateBook.h"
#include "core/async/NextTurn.h"
#include "platform/linux/PeerOwner.h"

#include <QPointer>
#include <QTcpServer>

namespace larkspin {

using namespace std::chrono_literals;
using bridgedetail::flag;
using bridgedetail::kChrome;

namespace {

// A relay may open with a state, an acknowledgement or an error instead of a hello.
// slotConnection() hands that opening frame on, so its content is not lost.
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

using Status = YouTubeBridgeStatus;

YouTubeRelayConnections::YouTubeRelayConnections(Clock& clock, YouTubeBridgeState& state,
                                                 const YouTubeBridgeToken& token, Settings settings,
                                                 std::stop_token stop, Peers peers, Hooks hooks)
    : clock_(clock)
    , state_(state)
    , token_(token)
    , settings_(std::move(settings))
    , stop_(std::move(stop))
    , messaging_(peers.messaging)
    , registration_(peers.registration)
    , safariSide_(peers.safariSide)
    , tabs_(peers.tabs)
    , hooks_(std::move(hooks))
{
}

YouTubeRelayConnections::~YouTubeRelayConnections() = default;

bool YouTubeRelayConnections::isListening() const
{
    return listener_ && listener_->isListening();
}

// Gives 0 without a listener. With a configured port of 0 the system picks one, and this tells
// which.
quint16 YouTubeRelayConnections::listeningPort() const
{
    return listener_ ? listener_->serverPort() : 0;
}

// Chrome counts here only while Safari stands down; otherwise a lone Chrome relay leaves the
// answer false. cullDeadConnections() uses the same condition.
bool YouTubeRelayConnections::hasConnectionForUpkeep() const
{
    return !safari_.empty() || (chrome_ && hooks_.safariStandsDown());
}

bool YouTubeRelayConnections::isSafariRelay(const RelayConnection* connection) const
{
    // The cast only satisfies the map's key type; the pointer is compared and not followed.
    return safari_.count(const_cast<RelayConnection*>(connection)) > 0;
}

std::vector<RelayConnection*> YouTubeRelayConnections::safariRelays() const
{
    std::vector<RelayConnection*> all;
    for (const auto& [raw, c] : safari_) {
        all.push_back(raw);
    }
    return all;
}

// Only the Chrome holder's time is kept, because it feeds the decision in admitChromeConnection().
// Frames from Safari relays change nothing here.
void YouTubeRelayConnections::noteHeardFrom(const RelayConnection* connection)
{
    if (connection && chrome_ && connection == chrome_.get()) {
        chromeLastHeardAtMs_ = clock_.nowMs();
    }
}

// True only for the first report since the time was last set to 0, which happens when a Chrome
// connection takes or leaves the slot. The caller uses that to announce the change once instead of
// at every state.
bool YouTubeRelayConnections::noteChromeTabReported()
{
    return std::exchange(chromeLastTabStateAtMs_, clock_.nowMs()) == 0;
}

// A tab counts as reporting for 35 seconds after its last state: 34,999 ms still counts, 35,000
// does not. The time 0 means no report since the link began.
bool YouTubeRelayConnections::chromeTabReporting() const
{
    return chrome_ && chromeLastTabStateAtMs_ > 0 && clock_.nowMs() - chromeLastTabStateAtMs_ < 35'000;
}

// False for a null connection, a connection without a socket, or a failed send, so callers need no
// check of their own.
bool YouTubeRelayConnections::sendFrame(RelayConnection* connection, const YouTubeBridgeMessage& message)
{
    return connection && connection->socket && LengthPrefixedJSON::send(message, *connection->socket);
}

void YouTubeRelayConnections::closeAll()
{
    const auto close = [](RelayConnection* c) {
        if (c && c->socket) {
            // The signals are cut before abort(), which would otherwise emit disconnected and lead
            // into clearConnectionSlot() while the maps are being walked.
            c->socket->disconnect();
            c->socket->abort();
            delete c->socket;
        }
    };
    for (auto& [raw, c] : pending_) {
        close(c.get());
    }
    for (auto& [raw, c] : safari_) {
        close(c.get());
    }
    close(chrome_.get());
}

void YouTubeRelayConnections::startListenerWithRetry()
{
    auto* server = new QTcpServer(this);
    // Loopback only: nothing on another interface may ever reach the bridge.
    if (!server->listen(QHostAddress::LocalHost, settings_.port)) {
        const bool inUse = server->serverError() == QAbstractSocket::AddressInUseError;
        // Names the real port: dev and staging builds listen elsewhere.
        const QString text = inUse
            ? QStringLiteral("Larkspin's connection port (%1) is in use by another app. Retrying…")
                  .arg(settings_.port)
            : QStringLiteral("Failed to start local listener");
        // A port held by another copy of the app stays held: one line when
        // the trouble begins or changes, not one per retry.
        if (noteListenerTrouble(text)) {
            state_.log(QStringLiteral("failed to start local listener (%1) inUse=%2 attempt=%3")
                            .arg(server->errorString(), flag(inUse))
                            .arg(listenerRetryAttempts_));
        }
        // The server was never stored in listener_, so it can be deleted directly, but only after
        // its error string has been logged.
        delete server;
        state_.setStatus(Status{state_.status().extensionEnabled, false, false, text});
        scheduleListenerRetry();
        return;
    }
    listener_ = server;
    // Connecting after listen() misses nothing, as Qt reports new connections from the event loop,
    // which has not run in between.
    connect(server, &QTcpServer::newConnection, this, &YouTubeRelayConnections::accept);
    connect(server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        const QString text = QStringLiteral("Local listener failed. Reconnecting…");
        if (noteListenerTrouble(text)) {
            state_.log(QStringLiteral("listener failed (%1)").arg(listener_ ? listener_->errorString() : QString()));
        }
        state_.setStatus(Status{state_.status().extensionEnabled, false, false, text});
        // This runs inside the server's own signal, so deletion waits for the event loop.
        // listener_ must be null for the scheduled retry to do anything.
        if (listener_) {
            listener_->close();
            listener_->deleteLater();
            listener_ = nullptr;
        }
        scheduleListenerRetry();
    });
    // A working listener wipes the retry state, so a later failure starts again at the first
    // delay, and even the same trouble text is logged anew.
    listenerRetryAttempts_ = 0;
    listenerRetry_.cancel();
    listenerTrouble_.reset();
    state_.log(QStringLiteral("listener ready (port=%1)").arg(server->serverPort()));
    messaging_.dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    messaging_.dispatchQueryStateFallback();
    startMaintenanceLoop();
}

void YouTubeRelayConnections::scheduleListenerRetry()
{
    // Counted before the delay is asked for, so the first retry uses listenerRetryDelay(1).
    ++listenerRetryAttempts_;
    listenerRetry_ = clock_.after(YouTubeBridgePolicy::listenerRetryDelay(listenerRetryAttempts_),
                                    [self = QPointer(this)] {
                                        // The QPointer covers the object being destroyed before
                                        // the timer fires, and the second test a listener that has
                                        // come up by other means.
                                        if (self && !self->listener_) {
                                            self->startListenerWithRetry();
                                        }
                                    });
}

// Tells whether the text differs from the last noted trouble. Ten retries against the same
// occupied port give true once and false nine times, until a success resets the text.
bool YouTubeRelayConnections::noteListenerTrouble(const QString& text)
{
    if (listenerTrouble_ == text) {
        return false;
    }
    listenerTrouble_ = text;
    return true;
}

void YouTubeRelayConnections::accept()
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied
    // here. listener_ is tested on each round because handling a connection may change it.
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket* socket = listener_->nextPendingConnection();
        if (!isFromOwnUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const int places = kMaximumConnections;
        // A newcomer is turned away once pending and Safari connections together reach
        // kMaximumConnections. The Chrome holder is not part of the sum.
        if (static_cast<int>(pending_.size() + safari_.size()) > places - 1) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<RelayConnection>();
        RelayConnection* raw = connection.get();
        connection->socket = socket;
        // Limits what Qt buffers for a peer to 262,144 bytes between reads; more data waits in the
        // system until onReadable() has emptied the buffer.
        socket->setReadBufferSize(256 * 1024);
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { onReadable(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] {
            // Skipped when the connection has already left its slot. The pointer serves as a key
            // first, so nothing is read through it before it is known to be held.
            if (isConnectionCurrent(raw)) {
                state_.log(QStringLiteral("connection cancelled source=")
                            + sourceForConnection(raw).value_or(QStringLiteral("pending")));
                clearConnectionSlot(raw, QStringLiteral("cancelled"));
            }
        });
        connection->helloDeadline = clock_.after(settings_.handshakeDeadline, [this, raw] {
            const auto it = pending_.find(raw);
            // Auditioning connections are kept in pending_ as well, so the phase is checked too;
            // they have their own deadline.
            if (it != pending_.end() && it->second->phase == RelayConnection::Phase::pending) {
                state_.log(QStringLiteral("handshake timed out"));
                clearConnectionSlot(raw, QStringLiteral("handshake-timeout"));
            }
        });
        pending_.emplace(raw, std::move(connection));
        hooks_.accepted();
        state_.log(QStringLiteral("accepted extension connection (pending HELLO)"));
        // Bytes may have arrived before readyRead was connected, and no further signal need come
        // for them. The connection must be in pending_ by now, or onReadable() would return at
        // once.
        onReadable(raw);
    }
}

bool YouTubeRelayConnections::isFromOwnUser(const QTcpSocket& socket)
{
    // The token is a constant of the build and can be read from it; the
    // kernel's word on who owns the other end cannot be forged.
    const std::optional<uint> owner = PeerOwner::ofLoopbackPeer(socket.localAddress(), socket.localPort(),
                                                                socket.peerAddress(), socket.peerPort());
    if (PeerOwner::isOurUser(owner)) {
        return true;
    }
    // The first refusal is logged at once, later ones at most once in 60 seconds with their count.
    // Refusals at 0, 10, 20 and 61 seconds give a line for 1 and then a line for 3.
    ++foreignPeersRefused_;
    const qint64 now = clock_.nowMs();
    if (!foreignPeerNoteAtMs_ || now - *foreignPeerNoteAtMs_ >= 60'000) {
        state_.log(QStringLiteral("refused %1 loopback connection(s) of another user (last uid=%2)")
                        .arg(foreignPeersRefused_)
                        .arg(owner ? QString::number(*owner) : QStringLiteral("unknown")));
        foreignPeerNoteAtMs_ = now;
        foreignPeersRefused_ = 0;
    }
    return false;
}

// Compares addresses only, so it may be asked about a connection that has already been cleared.
bool YouTubeRelayConnections::isConnectionCurrent(RelayConnection* connection) const
{
    return pending_.count(connection) || safari_.count(connection) || (chrome_ && chrome_.get() == connection);
}

// Empty means that the connection has no slot: it is pending, auditioning or gone.
std::optional<QString> YouTubeRelayConnections::sourceForConnection(RelayConnection* connection) const
{
    if (chrome_ && chrome_.get() == connection) {
        return kChrome;
    }
    if (safari_.count(connection)) {
        return QStringLiteral("safari");
    }
    return std::nullopt;
}

void YouTubeRelayConnections::onReadable(RelayConnection* connection)
{
    if (!isConnectionCurrent(connection)) {
        return;
    }
    // One read may hold several frames or part of one. The decoder keeps the rest, and the loop
    // runs until it asks for more bytes. When a hello and a state arrive together, the first pass
    // admits the connection and the second handles the state as admitted.
    connection->decoder.append(connection->socket->readAll());
    for (;;) {
        auto next = connection->decoder.next();
        if (std::holds_alternative<std::monostate>(next)) {
            return;
        }
        if (const auto* error = std::get_if<LengthPrefixedJSON::FrameError>(&next)) {
            const QString text = LengthPrefixedJSON::describe(*error);
            // A broken frame ends the connection in every phase, because the start of the next
            // frame can no longer be found. Only a failed handshake sets the last error; a failed
            // audition leaves it alone, as the holder is still serving.
            switch (connection->phase) {
            case RelayConnection::Phase::pending:
                state_.log(QStringLiteral("handshake receive failed (%1)").arg(text));
                state_.setLastError(text);
                clearConnectionSlot(connection, QStringLiteral("handshake-failed"));
                break;
            case RelayConnection::Phase::auditioning:
                auditions_.erase(connection);
                clearConnectionSlot(connection, QStringLiteral("chrome-audition-failed"));
                break;
            case RelayConnection::Phase::admitted:
                state_.log(QStringLiteral("receive failed source=%1 error=%2")
                                .arg(sourceForConnection(connection).value_or(QStringLiteral("?")), text));
                clearConnectionSlot(connection, QStringLiteral("receive-failed"));
                break;
            }
            return;
        }
        handleFrame(connection, std::get<QByteArray>(next));
        // The frame may have ended its own connection, and going on would decode for a relay that
        // no longer has a slot.
        if (!isConnectionCurrent(connection)) {
            return;
        }
    }
}

// The phase alone decides who reads the frame: the handshake, the audition or the hook. A body
// that does not parse ends the connection in all three.
void YouTubeRelayConnections::handleFrame(RelayConnection* connection, const QByteArray& body)
{
    auto message = YouTubeBridgeMessage::fromJsonBytes(body);
    switch (connection->phase) {
    case RelayConnection::Phase::pending:
        if (!message) {
            state_.log(QStringLiteral("handshake receive failed (%1)").arg(message.error().message));
            state_.setLastError(message.error().message);
            clearConnectionSlot(connection, QStringLiteral("handshake-failed"));
            return;
        }
        receiveHello(connection, *message);
        return;
    case RelayConnection::Phase::auditioning:
        if (!message) {
            auditions_.erase(connection);
            clearConnectionSlot(connection, QStringLiteral("chrome-audition-failed"));
            return;
        }
        readAudition(connection, *message);
        return;
    case RelayConnection::Phase::admitted:
        if (!message) {
            const QString source = sourceForConnection(connection).value_or(QStringLiteral("?"));
            state_.log(QStringLiteral("receive failed source=%1 error=%2").arg(source, message.error().message));
            clearConnectionSlot(connection, QStringLiteral("receive-failed"));
            return;
        }
        hooks_.frame(*message, sourceForConnection(connection), connection);
        return;
    }
}

void YouTubeRelayConnections::receiveHello(RelayConnection* connection, const YouTubeBridgeMessage& message)
{
    // The token is judged before the type, so a refused type with a wrong
    // token reads as a token mismatch.
    if (!token_.matches(message.token)) {
        state_.log(QStringLiteral("handshake token mismatch"));
        state_.setLastError(QStringLiteral("Unexpected extension handshake"));
        clearConnectionSlot(connection, QStringLiteral("token-mismatch"));
        return;
    }
    if (refusedAsFirstFrame(message.type)) {
        state_.log(QStringLiteral("handshake rejected (type=%1)").arg(youTubeBridgeMessageTypeText(message.type)));
        state_.setLastError(QStringLiteral("Unexpected extension handshake"));
        clearConnectionSlot(connection, QStringLiteral("handshake-rejected"));
        return;
    }
    // A source other than Chrome, or none, is treated as Safari. A Chrome connection gets the slot
    // if admitChromeConnection() allows it, else an audition if the holder has no active tab, else
    // it is closed.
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

// A silent holder is replaced only after a probe. If it was last heard at 0 s, a newcomer at 20 s
// triggers the ping and is not admitted, one at 21 s comes too early, and one at 22 s gets the
// slot. If the holder answers, the 20-second test protects it again.
bool YouTubeRelayConnections::admitChromeConnection(RelayConnection* connection)
{
    if (!chrome_ || chrome_.get() == connection) {
        return true;
    }
    const qint64 now = clock_.nowMs();
    if (now - chromeLastHeardAtMs_ < 20'000) {
        return false;
    }
    if (chromeHolderProbeAtMs_ > 0 && now - chromeHolderProbeAtMs_ >= 1'500
        && chromeLastHeardAtMs_ < chromeHolderProbeAtMs_) {
        state_.log(QStringLiteral("chrome holder did not answer its probe; replacing it"));
        chromeHolderProbeAtMs_ = 0;
        // Not cleared: the newcomer overwrites the slot at once, so waiting
        // commands are not released in between.
        return true;
    }
    // A probe still inside its waiting time is not repeated: a new one would move
    // chromeHolderProbeAtMs_ forward, and newcomers in quick succession could postpone the verdict
    // without end.
    if (chromeHolderProbeAtMs_ != 0 && now - chromeHolderProbeAtMs_ <= 10'000) {
        return false;
    }
    chromeHolderProbeAtMs_ = now;
    auto ping = token_.frame(YouTubeBridgeMessageType::ping, clock_.nowMs());
    ping.id = bridgedetail::newIdentifier();
    sendFrame(chrome_.get(), ping);
    return false;
}

// Idle means linked for at least 20 seconds with no tab state in the last 20. The first condition
// gives a fresh holder time to report; after it, a report time of 0 counts as idle.
bool YouTubeRelayConnections::chromeHolderIsIdle() const
{
    const qint64 now = clock_.nowMs();
    return chrome_ && chromeConnectedAtMs_ > 0 && now - chromeConnectedAtMs_ >= 20'000
        && (chromeLastTabStateAtMs_ < 1 || now - chromeLastTabStateAtMs_ >= 20'000);
}

// The connection stays in pending_ while it auditions. Its hello is stored because
// slotConnection() needs it later for the browser name, and the handshake deadline gives way to
// one of 3 seconds.
void YouTubeRelayConnections::auditionChromeConnection(RelayConnection* connection, const YouTubeBridgeMessage& hello)
{
    auditions_.insert(connection);
    connection->phase = RelayConnection::Phase::auditioning;
    connection->auditionHello = hello;
    connection->helloDeadline.cancel();
    state_.log(QStringLiteral("chrome slot: the holder has no tab; a second Chrome connection auditions"));
    connection->auditionDeadline = clock_.after(3s, [this, connection] {
        // erase() tells whether the audition was still open, so a timer that fires after a
        // decision does nothing.
        if (auditions_.erase(connection)) {
            clearConnectionSlot(connection, QStringLiteral("chrome-slot-held"));
        }
    });
}

void YouTubeRelayConnections::readAudition(RelayConnection* connection, const YouTubeBridgeMessage& frame)
{
    if (!auditions_.count(connection)) {
        return;
    }
    // Only a state from an open tab wins the slot. A closing tab's report is excluded, since it
    // would replace an idle holder with another that has no tab.
    const bool qualifies = token_.matches(frame.token) && frame.type == YouTubeBridgeMessageType::stateUpdate
        && frame.state && !YouTubeBrowserPolicy::isChromeTabClosed(frame.state->eventReason, YouTubeBrowser::chrome);
    if (!qualifies) {
        return; // dropped; the audition's limit keeps running
    }
    auditions_.erase(connection);
    connection->auditionDeadline.cancel();
    if (chrome_) {
        state_.log(QStringLiteral("chrome slot: a connection with a tab replaces the idle holder"));
        // The newcomer takes the holder's place: the command routing stays.
        clearConnectionSlot(chrome_.get(), QStringLiteral("chrome-idle-holder-replaced"), Leaving::replaced);
    }
    // The hello goes first and the winning state travels as the early frame, so the state that
    // earned the slot is also processed.
    const YouTubeBridgeMessage hello = connection->auditionHello.value_or(frame);
    slotConnection(connection, hello, kChrome, frame);
}

void YouTubeRelayConnections::slotConnection(RelayConnection* connection, const YouTubeBridgeMessage& message,
                                                  const std::optional<QString>& source,
                                                  const std::optional<YouTubeBridgeMessage>& early)
{
    // extract() moves the ownership out of pending_ and yields an empty node when the connection
    // is no longer there, so a late or second call changes nothing.
    auto node = pending_.extract(connection);
    if (node.empty()) {
        return;
    }
    std::unique_ptr<RelayConnection> owned = std::move(node.mapped());
    owned->phase = RelayConnection::Phase::admitted;
    owned->helloDeadline.cancel();
    owned->auditionDeadline.cancel();
    owned->auditionHello.reset();
    const qint64 now = clock_.nowMs();
    const bool chrome = source == kChrome;
    if (chrome) {
        if (chrome_) {
            // The old holder did not answer its probe: overwritten here.
            chrome_->socket->disconnect(this);
            chrome_->socket->abort();
            chrome_->socket->deleteLater();
        }
        chrome_ = std::move(owned);
        // Times and probe start afresh for the new holder. The tab time must be 0 before frames
        // are handed on, or its first tab state would not count as the first.
        chromeLastHeardAtMs_ = now;
        chromeConnectedAtMs_ = now;
        chromeHolderProbeAtMs_ = 0;
        chromeLastTabStateAtMs_ = 0;
        // The browser name comes from the peer and is kept only if it is in the known list;
        // otherwise the link stands with no browser named.
        const bool known = message.browser && YouTubeBrowserPolicy::chromiumBundleIDs().contains(*message.browser);
        state_.setChromeBrowserBundleID(known ? message.browser : std::nullopt);
        if (settings_.defaults) {
            YouTubeBrowserRouter::noteChromeExtensionConnected(
                state_.chromeBrowserBundleID(), *settings_.defaults, static_cast<double>(now) / 1000.0);
        }
    } else {
        safari_.emplace(connection, std::move(owned));
    }
    // The routing hears of Chrome before the first frame is handed on, so that frame is judged
    // with the new link already taken into account.
    if (chrome) {
        hooks_.chromeLinked();
    }
    state_.log(QStringLiteral("connected source=%1 safari=%2 chrome=%3 browser=%4 active=%5")
                    .arg(source.value_or(QStringLiteral("safari")))
                    .arg(safari_.size())
                    .arg(flag(chrome_ != nullptr), state_.chromeBrowserBundleID().value_or(QStringLiteral("-")),
                         hooks_.commandSourceName()));
    // Connected but not ready: readiness comes with frames, so the status has to be set before
    // them or it would undo what they report. A Safari link proves its extension enabled, while a
    // Chrome link leaves that value as it was.
    state_.setStatus(Status{chrome ? state_.status().extensionEnabled : true, true, false, std::nullopt});
    hooks_.frame(message, source, connection);
    // Handling the opening frame may have ended the connection, so the slot is checked again
    // before the second one.
    if (early && isConnectionCurrent(connection)) {
        hooks_.frame(*early, source, connection);
    }
    if (chrome) {
        state_.announceChromeLinkChange();
    }
    // The lambda captures nothing on purpose: captures would die with the temporary lambda at the
    // first suspension, while parameters are copied into the coroutine. The stop token is tested
    // after the wait, before the object is touched again.
    [](YouTubeRelayConnections* self, std::stop_token lifetime) -> QCoro::Task<> {
        co_await self->probeReady(1s);
        if (!lifetime.stop_requested()) {
            self->requestState();
        }
    }(this, stop_);
    announceAdmission();
}

// Takes the connection out of whichever place holds it, so a repeated call finds nothing and
// returns. With Leaving::replaced the routing hooks for a lost relay are skipped, because a
// successor takes the slot right after; Leaving::gone runs them.
void YouTubeRelayConnections::clearConnectionSlot(RelayConnection* connection, const QString& reason,
                                                  Leaving leaving)
{
    std::unique_ptr<RelayConnection> owned;
    std::optional<QString> clearedSource;
    if (auto node = safari_.extract(connection); !node.empty()) {
        owned = std::move(node.mapped());
        clearedSource = QStringLiteral("safari");
        tabs_.forget(connection);
    } else if (chrome_ && chrome_.get() == connection) {
        owned = std::move(chrome_);
        clearedSource = kChrome;
        state_.setChromeBrowserBundleID(std::nullopt);
        chromeConnectedAtMs_ = 0;
        chromeLastTabStateAtMs_ = 0;
        if (leaving == Leaving::gone) {
            hooks_.chromeUnlinked();
        }
    } else if (auto node = pending_.extract(connection); !node.empty()) {
        owned = std::move(node.mapped());
    }
    auditions_.erase(connection);
    if (!owned) {
        return;
    }
    owned->helloDeadline.cancel();
    owned->auditionDeadline.cancel();
    // Cutting the signals first keeps abort() from reporting this closing back to this object.
    owned->socket->disconnect(this);
    owned->socket->abort();
    owned->socket->deleteLater();
    // Freed on the next turn of the loop: the caller may still be reading it.
    onNextTurn(this, [c = owned.release()] { delete c; });

    // Asked after the removal, so it describes the relays that are left. The last error is carried
    // into the disconnected status so that the reason stays visible.
    const bool remains = hasConnection();
    if (!remains) {
        state_.setStatus(Status{state_.status().extensionEnabled, false, false, state_.status().lastError});
    }
    if (leaving == Leaving::gone) {
        hooks_.relaysChanged();
    }
    if (!remains) {
        // No relay is left to answer, so waiting pings end now instead of running into their time
        // limits.
        failPendingPings();
        hooks_.lastRelayLost();
    }
    state_.log(QStringLiteral("cleared connection slot source=%1 reason=%2 safari=%3 remaining=%4")
                    .arg(clearedSource.value_or(QStringLiteral("pending")), reason)
                    .arg(safari_.size())
                    .arg(flag(remains)));
    if (clearedSource == kChrome) {
        state_.announceChromeLinkChange();
    }
}

void YouTubeRelayConnections::cullDeadConnections(const QString& reason)
{
    std::vector<RelayConnection*> dead;
    // The pointers are gathered first because clearConnectionSlot() removes entries from safari_,
    // which would break a loop running over it. Chrome is included only while Safari stands down.
    if (chrome_ && hooks_.safariStandsDown()) {
        dead.push_back(chrome_.get());
    }
    for (const auto& [raw, c] : safari_) {
        dead.push_back(raw);
    }
    if (dead.empty()) {
        return;
    }
    state_.log(QStringLiteral("watchdog culling %1 dead connection(s) reason=%2").arg(dead.size()).arg(reason));
    for (RelayConnection* c : dead) {
        clearConnectionSlot(c, reason);
    }
    // With the old links gone, the extension is asked to connect anew, after the clearing so that
    // the request starts from an empty Safari set.
    messaging_.dispatchAppConnectIfNeeded(false, QStringLiteral("watchdog-cull"));
    messaging_.dispatchQueryStateFallback();
    safariSide_.wakeYouTubeTab(false);
}

// Asks every Safari relay and Chrome, if linked. Only when there is neither does the request go
// through the extension messaging instead.
void YouTubeRelayConnections::requestState()
{
    const auto message = token_.frame(YouTubeBridgeMessageType::queryState, clock_.nowMs());
    bool served = false;
    for (auto& [raw, connection] : safari_) {
        sendFrame(raw, message);
        served = true;
    }
    if (chrome_) {
        sendFrame(chrome_.get(), message);
    } else if (!served) {
        messaging_.dispatchAppConnectIfNeeded(false, QStringLiteral("requestState"));
        messaging_.dispatchQueryStateFallback();
    }
}

} // namespace larkspin
