#pragma once

#include "bridge/YouTubeBrowser.h"
#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace larkspin {

// The app's side of the browser bridge: the loopback listener, the relay
// connections (any number of Safari-side ones, one Chrome slot), the tab
// state it follows, and commands with their acknowledgements. Main thread.
class YouTubeSafariExtensionBridge : public QObject {
    Q_OBJECT
public:
    struct Status {
        bool extensionEnabled = false;
        bool connected = false;
        bool ready = false;
        std::optional<QString> lastError;
        bool operator==(const Status&) const = default;
    };

    struct Settings {
        quint16 port = 0; // 0: the environment's loopback port
        QString token;    // empty: the build's bridge token
        // A connection that sends no first frame within this time is closed,
        // so idle local sockets cannot hold the places.
        Clock::Duration handshakeDeadline = std::chrono::seconds(5);
    };

    using AckCallback = std::function<void(std::optional<YouTubeCommandAck>)>;

    static constexpr int kMaximumConnections = 24;

    YouTubeSafariExtensionBridge(Clock& clock, Settings settings, QObject* parent = nullptr);
    ~YouTubeSafariExtensionBridge() override;

    // Opens the listener (or schedules its retry); a second call does nothing.
    void start();

    void sendCommand(YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params = {});
    // Calls `done` exactly once: with the acknowledgement, or with none after
    // the time-out or when the command connection is lost.
    void sendCommandAwaitAck(YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params,
                             Clock::Duration timeout, AckCallback done);
    void requestState();

    const Status& status() const { return m_status; }
    const std::optional<YouTubeTabState>& lastState() const { return m_lastState; }
    const std::optional<YouTubeCommandAck>& lastCommandAck() const { return m_lastCommandAck; }
    const std::optional<QString>& chromeBrowserBundleID() const { return m_chromeBrowserBundleID; }
    bool hasChromeConnection() const { return m_chrome != nullptr; }
    int pendingConnectionCount() const { return static_cast<int>(m_pending.size()); }
    int safariConnectionCount() const { return static_cast<int>(m_safari.size()); }
    bool isListening() const;
    quint16 listeningPort() const;
    int listenerRetryAttempts() const { return m_listenerRetryAttempts; }

signals:
    void statusChanged();
    void lastStateChanged();
    void lastCommandAckChanged();
    void chromeLinkChanged();

private:
    struct Connection;

    void startListenerWithRetry();
    void scheduleListenerRetry();
    void accept();
    void onReadable(Connection* connection);
    void handleFrame(Connection* connection, const QByteArray& body);
    void receiveHello(Connection* connection, const YouTubeBridgeMessage& message);
    bool admitChromeConnection(Connection* connection);
    void slotConnection(Connection* connection, const YouTubeBridgeMessage& message, bool chrome);
    void clearConnectionSlot(Connection* connection, const QString& reason);
    void handleIncoming(const YouTubeBridgeMessage& message, Connection* connection);
    bool shouldAcceptIncomingState(const YouTubeTabState& state);
    void failPendingCommandAcks();
    bool dispatch(const YouTubeBridgeMessage& message);
    YouTubeBridgeMessage baseMessage(YouTubeBridgeMessageType type) const;
    void setStatus(const Status& status);
    void log(const QString& line) const;

    Clock& m_clock;
    Settings m_settings;
    bool m_started = false;
    QTcpServer* m_listener = nullptr;
    int m_listenerRetryAttempts = 0;
    Clock::TimerHandle m_listenerRetry;

    std::map<Connection*, std::unique_ptr<Connection>> m_pending;
    std::map<Connection*, std::unique_ptr<Connection>> m_safari;
    std::unique_ptr<Connection> m_chrome;
    qint64 m_chromeLastHeardAtMs = 0;
    qint64 m_chromeHolderProbeAtMs = 0;
    qint64 m_chromeConnectedAtMs = 0;

    Status m_status;
    std::optional<YouTubeTabState> m_lastState;
    std::optional<YouTubeCommandAck> m_lastCommandAck;
    std::optional<QString> m_chromeBrowserBundleID;
    qint64 m_lastPongAtMs = 0;
    qint64 m_ignoreHeartbeatUntilMs = 0;
    QHash<QString, qint64> m_latestSeqByStreamKey;
    QHash<QString, qint64> m_latestUpdatedAtByStreamKey;

    struct PendingAck {
        AckCallback done;
        Clock::TimerHandle timeout;
    };
    std::map<QString, PendingAck> m_pendingAcks;
};

} // namespace larkspin
