/*
 * Drives the link as a chain of socket events. Public calls are posted to a later turn; a dial
 * that succeeds sends HELLO, then the queued messages; incoming bytes are gathered, cut into
 * frames, checked against the token and handed to onMessage. A failed dial, a refused frame or a
 * stalled one ends in handleDisconnect, which drops the socket and then either redials or
 * completes a finish in progress. Byte counters shared by sending and finishing tell which relayed
 * messages the socket still holds, and each dial restarts them.
 */
#include "chrome-host/AppBridge.h"

#include "bridge/wire/BridgeHello.h"
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeNavigationPolicy.h"
#include "chrome-host/HostLog.h"
#include "core/async/NextTurn.h"
#include "core/json/ObjectReader.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

#include <sys/socket.h>

namespace larkspin {

namespace {

// Constant-time equality, so a wrong guess takes as long as a right one.
bool sameToken(const QString& candidate, const QString& expected)
{
    // A length mismatch is noted up front and the loop still covers the whole of `expected`: for
    // "ab" against "abc" the third step compares 0 with 'c'.
    unsigned difference = candidate.size() == expected.size() ? 0u : 1u;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char16_t have = i < candidate.size() ? candidate[i].unicode() : 0;
        difference |= static_cast<unsigned>(have ^ expected[i].unicode());
    }
    // An empty expected token matches nothing, so a bridge set up without a token admits no frame.
    return difference == 0 && !expected.isEmpty();
}

} // namespace

// The delay is read from m_settings, not from the moved-from parameter. That relies on m_settings
// being declared before m_reconnectDelayMs in the class.
AppBridge::AppBridge(Settings settings, Clock& clock, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_clock(clock), m_reconnectDelayMs(m_settings.reconnectDelayMs)
{
}

AppBridge::~AppBridge()
{
    if (m_socket) {
        // abort() can emit disconnected. Were the handlers still attached, handleDisconnect would
        // run during destruction, call onMessage and start a redial timer.
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
}

void AppBridge::connectIfNeeded()
{
    // The standard-input reader calls in from its own queue while the socket belongs to the main
    // thread, so the work is posted rather than done here.
    onNextTurn(this, [this] { connectNow(); });
}

void AppBridge::send(const QJsonObject& message)
{
    onNextTurn(this, [this, message] {
        // onReady marks the link connected and flushes the queue in one turn, so a message sent
        // later cannot overtake the queued ones. With 50 already waiting, the new message is
        // dropped without a log line.
        if (m_socket && m_isConnected) {
            relay(message);
        } else if (m_pending.size() < kMaximumPending) {
            m_pending.append(message);
        }
    });
}

void AppBridge::finish(std::function<void()> done)
{
    onNextTurn(this, [this, done = std::move(done)]() mutable {
        // A second finish() while one is under way is ignored, and its `done` is not called.
        if (m_finished) {
            return;
        }
        m_finished = std::move(done);
        m_finishTimer = m_clock.after(std::chrono::milliseconds(m_settings.finishTimeoutMs), [this] {
            // The sending side closes only after the socket has nothing left to write, so a
            // timeout past that point counts no message as lost.
            if (m_sendingSideClosed) {
                HostLog::log(QStringLiteral("The app did not close the link in time"));
            }
            endFinishing(m_sendingSideClosed ? 0 : messagesNotSent());
        });
        // A link waiting out its back-off is dialled now: the wait is bounded anyway.
        connectNow();
        // A link that is open and idle raises no further signal, so the first check is made here.
        // In other cases onReady or onBytesWritten repeats it.
        continueFinishing();
    });
}

void AppBridge::continueFinishing()
{
    // Qt holds unsent bytes in its own buffer, which shutdown() on the raw descriptor knows
    // nothing about: closing while bytesToWrite() is above zero would cut them off. The flag keeps
    // the shutdown to one per link.
    if (!m_finished || m_sendingSideClosed || !m_socket || !m_isConnected || !m_pending.isEmpty()
        || m_socket->bytesToWrite() > 0) {
        return;
    }
    // Only the sending side: the app reads to the end, then closes, and that
    // close is the proof that everything arrived.
    m_sendingSideClosed = true;
    ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
}

void AppBridge::endFinishing(qsizetype lost)
{
    if (!m_finished) {
        return;
    }
    if (lost > 0) {
        HostLog::log(QStringLiteral("Gave up relaying %1 message(s) read before the extension disconnected").arg(lost));
    }
    m_finishTimer = {};
    // The callback leaves the member before it runs. The timeout and the disconnect both lead
    // here, and whichever comes second finds m_finished empty and returns.
    const auto done = std::exchange(m_finished, {});
    done();
}

qsizetype AppBridge::messagesNotSent() const
{
    // Two messages still queued and one relayed whose last byte has not left the socket give 3.
    return m_pending.size() + m_relayedEnds.size();
}

void AppBridge::connectNow()
{
    // A socket that is still connecting counts as well, so repeated calls do not open a second
    // link.
    if (m_socket) {
        return;
    }
    m_reconnectTimer = {};
    // These are positions in one socket's byte stream and mean nothing on the next, so they
    // restart with it.
    m_relayedEnds.clear();
    m_bytesHandedOver = 0;
    m_bytesPassedOn = 0;
    m_sendingSideClosed = false;
    auto* socket = new QTcpSocket(this);
    // Bounded reads: a peer cannot make us buffer more than one frame's worth
    // beyond what processFrames has already cut.
    socket->setReadBufferSize(256 * 1024);
    m_socket = socket;
    m_heardFromApp = false;
    m_linkWasReady = false;
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket == m_socket) {
            onReady();
        }
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == m_socket) {
            onReadable();
        }
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 count) {
        if (socket == m_socket) {
            onBytesWritten(count);
        }
    });
    // A refused dial reports an error but no disconnected signal, so the redial depends on this
    // handler. When a broken link raises both, the first clears m_socket and the second is
    // ignored.
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        if (socket != m_socket) {
            return;
        }
        if (error != QAbstractSocket::RemoteHostClosedError) {
            HostLog::log(QStringLiteral("Connection failed: ") + socket->errorString());
        }
        handleDisconnect();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket == m_socket) {
            handleDisconnect();
        }
    });
    socket->connectToHost(QHostAddress::LocalHost, m_settings.port);
}

void AppBridge::onReady()
{
    m_isConnected = true;
    m_linkWasReady = true;
    HostLog::log(QStringLiteral("Connected to Larkspin app on port %1").arg(m_settings.port));
    // HELLO goes out ahead of the queue. It uses sendDirect because it is not an extension message
    // and must not count as a lost one, though its bytes still move the counter that later message
    // ends are measured by.
    sendDirect(BridgeHello::object({.token = m_settings.token,
                                    .source = QStringLiteral("chrome"),
                                    .version = QString::fromLatin1(kVersion),
                                    .browser = m_settings.parentBrowserBundleID,
                                    .timestampMs = std::nullopt}));
    flushPendingMessages();
    tellExtension(true);
    onReadable(); // bytes that came with the connection
    continueFinishing();
}

void AppBridge::sendDirect(const QJsonObject& message)
{
    if (!m_socket) {
        return;
    }
    const Result<qint64> written = LengthPrefixedJSON::write(message, *m_socket, kMaximumFrameBytes);
    // A failed write leaves the byte counter as it was, which is how relay learns that nothing was
    // handed over.
    if (!written) {
        HostLog::log(QStringLiteral("Send error: ") + written.error().message);
        return;
    }
    m_bytesHandedOver += *written;
}

void AppBridge::relay(const QJsonObject& message)
{
    const qint64 before = m_bytesHandedOver;
    sendDirect(message);
    // If HELLO took 100 bytes and this message takes 40, its recorded end is 140. A failed send
    // records no end, so messagesNotSent does not include it.
    if (m_bytesHandedOver > before) {
        m_relayedEnds.append(m_bytesHandedOver);
    }
}

void AppBridge::onBytesWritten(qint64 count)
{
    m_bytesPassedOn += count;
    qsizetype passed = 0;
    // Ends are in ascending order, so the scan stops at the first one not reached. With ends 140
    // and 200 and 150 bytes passed on, the first is removed and the second stays.
    while (passed < m_relayedEnds.size() && m_relayedEnds[passed] <= m_bytesPassedOn) {
        ++passed;
    }
    m_relayedEnds.remove(0, passed);
    continueFinishing();
}

void AppBridge::flushPendingMessages()
{
    if (!m_isConnected || !m_socket) {
        return;
    }
    const QList<QJsonObject> taken = std::exchange(m_pending, {});
    if (taken.isEmpty()) {
        return;
    }
    for (const auto& message : taken) {
        relay(message);
    }
    HostLog::log(QStringLiteral("Flushed %1 queued message(s)").arg(taken.size()));
}

void AppBridge::onReadable()
{
    if (!m_socket) {
        return;
    }
    const QByteArray bytes = m_socket->readAll();
    // onReady calls this without waiting for a signal, so finding nothing to read is normal.
    if (bytes.isEmpty()) {
        return;
    }
    // The first bytes on a link show that the app speaks, so the back-off returns to its starting
    // value.
    if (!m_heardFromApp) {
        m_heardFromApp = true;
        m_reconnectDelayMs = m_settings.reconnectDelayMs;
    }
    m_receiveBuffer.append(bytes);
    processFrames();
}

void AppBridge::processFrames()
{
    // onMessage and sendDirect run inside the loop and may bring the link down, which clears the
    // buffer. The socket is therefore compared again before each frame and once more after the
    // loop.
    QPointer<QTcpSocket> socket = m_socket;
    qsizetype offset = 0;
    while (socket && socket == m_socket && m_receiveBuffer.size() - offset >= 4) {
        const quint32 length = qFromBigEndian<quint32>(m_receiveBuffer.constData() + offset);
        // The announced length is checked before its body is awaited, so an oversized frame ends
        // the link as soon as its four-byte prefix is in.
        if (length > kMaximumFrameBytes) {
            HostLog::log(QStringLiteral("Frame from the app announces %1 bytes; dropping the link").arg(length));
            handleDisconnect();
            return;
        }
        // With 10 bytes buffered and a length of 8, only 6 body bytes are here: the frame stays
        // whole in the buffer until more arrive.
        if (m_receiveBuffer.size() - offset - 4 < static_cast<qsizetype>(length)) {
            break;
        }
        const QByteArray body = m_receiveBuffer.mid(offset + 4, static_cast<qsizetype>(length));
        offset += 4 + static_cast<qsizetype>(length);
        const Result<QJsonObject> object = JsonRead::parseObject(body);
        if (!object) {
            continue; // not an object: dropped, the link stays
        }
        // A token of another kind is no token.
        const QString token = JsonRead::ObjectReader(*object).lenientText("token").value_or(QString());
        if (!sameToken(token, m_settings.token)) {
            HostLog::log(QStringLiteral("Frame from the app without the bridge token; dropping the link"));
            handleDisconnect();
            return;
        }
        if (admitFromApp(*object) && onMessage) {
            onMessage(*object);
        }
    }
    if (socket != m_socket) {
        return; // the link went down while a frame was handled
    }
    // Handled frames are cut off in one go. What remains is the start of a frame that has not come
    // whole.
    m_receiveBuffer.remove(0, offset);
    if (m_receiveBuffer.isEmpty()) {
        m_incompleteFrameTimer = {};
    } else if (!m_incompleteFrameTimer.isActive()) {
        // Started once per incomplete frame, not per byte, so a slow drip
        // cannot hold the link open.
        m_incompleteFrameTimer =
            m_clock.after(std::chrono::milliseconds(m_settings.incompleteFrameTimeoutMs), [this] {
                HostLog::log(QStringLiteral("Incomplete frame from the app timed out"));
                handleDisconnect();
            });
    }
}

bool AppBridge::admitFromApp(const QJsonObject& object)
{
    // Only an openURL command is looked into; keys of another kind read as absent.
    const JsonRead::ObjectReader message(object);
    if (message.lenientText("type") != QLatin1String("COMMAND")
        || message.lenientText("command") != QLatin1String("openURL")) {
        return true;
    }
    const Result<std::optional<QJsonObject>> params = JsonRead::object(object, u"params");
    // A `params` that is absent, unreadable or without a text `url` leaves this empty, and the
    // policy check below decides on that too.
    const std::optional<QString> raw =
        params && *params ? JsonRead::ObjectReader(**params).lenientText("url") : std::nullopt;
    if (YouTubeNavigationPolicy::safeYouTubeNavigationURL(raw)) {
        return true;
    }
    HostLog::log(QStringLiteral("refused openURL to a non-YouTube or non-https URL"));
    const QString id = message.lenientText("id").value_or(QString());
    // Without an id the app could not match an answer to its command, so the refusal is only
    // logged.
    if (!id.isEmpty()) {
        const qint64 now = m_clock.nowMs();
        const QJsonObject ack{{QStringLiteral("commandId"), id},
                              {QStringLiteral("ok"), false},
                              {QStringLiteral("error"), QStringLiteral("unsafe-url")},
                              {QStringLiteral("seq"), 0},
                              {QStringLiteral("updatedAtMs"), now}};
        // The answer goes to the app in the extension's place, because returning false keeps the
        // command from onMessage.
        sendDirect(QJsonObject{{QStringLiteral("type"), QStringLiteral("COMMAND_ACK")},
                               {QStringLiteral("token"), m_settings.token},
                               {QStringLiteral("ack"), ack},
                               {QStringLiteral("timestampMs"), now}});
    }
    return false;
}

void AppBridge::handleDisconnect()
{
    if (!m_socket) {
        return;
    }
    // Only a link that connected and stayed silent doubles the delay: 2000, 4000 and so on to
    // 32000, then 60000, where the default limit cuts 64000. A refused dial leaves it unchanged.
    if (m_linkWasReady && !m_heardFromApp) {
        m_reconnectDelayMs = std::min(m_reconnectDelayMs * 2, m_settings.reconnectMaxDelayMs);
    }
    // Counted before the queue is cleared below. After the sending side has closed, the app's
    // close is the expected end and nothing is lost.
    const qsizetype lost = m_sendingSideClosed ? 0 : messagesNotSent();
    m_heardFromApp = false;
    m_linkWasReady = false;
    m_isConnected = false;
    QTcpSocket* socket = m_socket;
    // Cleared before abort(), so a handler or a nested call sees no link and returns early.
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    // This may be running inside one of the socket's own signals, so deletion waits for the event
    // loop.
    socket->deleteLater();
    m_receiveBuffer.clear();
    m_incompleteFrameTimer = {};
    m_pending.clear();
    tellExtension(false);
    HostLog::log(QStringLiteral("Disconnected from Larkspin app"));
    // A finish in progress ends here instead of redialling, even if the link never came up.
    if (m_finished) {
        endFinishing(lost);
        return;
    }
    scheduleReconnect();
}

void AppBridge::scheduleReconnect()
{
    // One redial is pending at a time; connectNow clears the handle when it dials.
    if (m_reconnectTimer.isActive()) {
        return;
    }
    m_reconnectTimer = m_clock.after(std::chrono::milliseconds(m_reconnectDelayMs), [this] { connectNow(); });
}

void AppBridge::tellExtension(bool connected)
{
    // Link state travels through the same callback as the app's frames, so the extension receives
    // both in order.
    if (onMessage) {
        onMessage(QJsonObject{{QStringLiteral("type"), QStringLiteral("CONNECTED")},
                              {QStringLiteral("connected"), connected}});
    }
}

} // namespace larkspin
