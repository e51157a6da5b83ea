#pragma once

#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"
#include "safari-extension/SafariPageRegistry.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QTcpSocket;

namespace larkspin {

class SafariExtensionHost;

// Everything the Safari extension knows and does, on the handler's own
// thread: the page registry, command delivery, the loopback link to the app
// and the app's frames. Only SafariExtensionHandler makes one and calls in,
// always on this object's thread.
class SafariHandlerCore : public QObject {
public:
    struct Settings {
        quint16 port = 0;
        QString token;
        std::function<void(const QString&)> log;
    };

    static constexpr qint64 kPendingAckTimeoutMs = 9000;
    static constexpr qint64 kDuplicateCommandWindowMs = 650;
    static constexpr qint64 kCommandSignatureRetentionMs = 2000;
    static constexpr qint64 kDialSpacingMs = 1000;
    static constexpr qint64 kRedialDelayMs = 220;
    static constexpr qint64 kTransientRetryMs = 160;
    static constexpr qint64 kFirstConnectTickMs = 200;
    // What may wait to go out to an app that does not read: two frames of
    // the largest size. Past it the link is dropped, not kept growing.
    static constexpr qint64 kMaximumUnsentBytes = 2 * YouTubeBridgeConstants::kMaximumFrameBytes;
    static constexpr qint64 kConnectTickMs = 5000;

    SafariHandlerCore(SafariExtensionHost& host, Clock& clock, Settings settings);
    ~SafariHandlerCore() override;

    void handlePageMessage(const QString& name, const std::shared_ptr<SafariPage>& page,
                           const std::optional<QVariantMap>& userInfo);
    void handleContainingAppMessage(const QString& name, const std::optional<QVariantMap>& userInfo);

    const SafariPageRegistry& registry() const { return m_registry; }
    bool isAppConnected() const { return m_isAppConnected; }
    bool isAppConnecting() const { return m_isAppConnecting; }
    bool connectTimerRuns() const { return m_connectTimer.isActive(); }
    const std::optional<QString>& appToken() const { return m_appToken; }
    qsizetype pendingAckCount() const { return m_pendingAckTimers.size(); }

private:
    // Pages (SafariHandlerCore_Pages.cpp)
    void applyPageState(const YouTubeTabState& state, const std::shared_ptr<PageRecord>& record, PageID pageID);
    void dispatch(const std::shared_ptr<SafariPage>& page, const QString& name,
                  const std::optional<QVariantMap>& userInfo = std::nullopt);

    // Commands (SafariHandlerCore_Commands.cpp)
    void broadcastCommandToAllPages(YouTubeBridgeCommandName command,
                                    const std::optional<YouTubeBridgeCommandParams>& params,
                                    const std::optional<QString>& targetUUIDOverride,
                                    const std::optional<QString>& commandID, std::optional<qint64> issuedAtMs);
    bool shouldDropDuplicateCommand(const QString& signature);
    void dispatchToAllPages(const QString& name, const std::optional<QVariantMap>& userInfo = std::nullopt);

    // Link (SafariHandlerCore_Link.cpp)
    void ensureConnectedToContainingApp(const QString& reason);
    void connectToContainingApp(quint16 port);
    void onConnectionReady(QTcpSocket* socket);
    void onConnectionLost(QTcpSocket* socket, const QString& description);
    void onReadable(QTcpSocket* socket);
    void readFrames(QTcpSocket* socket);
    void dropLink(const QString& logLine, const QString& redialReason);
    void setBootstrapFlags(bool sent);
    void ensureConnectTimer();
    void connectTick();
    void stopConnectTimer();
    void scheduleAppReconnect(const QString& reason);
    void sendHello(QTcpSocket& socket);

    // App frames (SafariHandlerCore_AppFrames.cpp)
    void handleAppMessage(const YouTubeBridgeMessage& message);
    void handleAppCommand(const YouTubeBridgeMessage& message);
    void startAckWatchdog(const std::optional<QString>& commandID, YouTubeBridgeCommandName command);
    void onAckWatchdog(const QString& commandID, YouTubeBridgeCommandName command);
    bool shouldForwardState(const YouTubeTabState& state, PageRecord& record, qint64 nowMs);
    void forwardState(const YouTubeTabState& state);
    void forwardCommandAck(const YouTubeCommandAck& ack);
    void forwardError(const QString& message);
    void sendPong(const std::optional<QString>& id);
    void forwardMostRecentState(const QString& reason);
    void writeFrame(YouTubeBridgeMessage message);
    YouTubeCommandAck syntheticNack(const QString& commandID, const QString& reason) const;

    // Runs fn on this object's thread on a later turn; how every clock
    // callback comes home, whatever thread the clock fires on.
    void post(std::function<void()> fn);
    void log(const QString& line) const;
    qint64 nowMs() const { return m_clock.nowMs(); }

    SafariExtensionHost& m_host;
    Clock& m_clock;
    Settings m_settings;
    SafariPageRegistry m_registry;
    std::optional<QString> m_appToken;
    QPointer<QTcpSocket> m_connection;
    FrameDecoder m_decoder;
    bool m_isAppConnected = false;
    bool m_isAppConnecting = false;
    qint64 m_lastConnectAttemptAtMs = 0;
    Clock::TimerHandle m_connectTimer;
    Clock::TimerHandle m_redialTimer;
    Clock::TimerHandle m_transientRetryTimer;
    int m_consecutiveNoDataFrames = 0;
    QHash<QString, qint64> m_recentCommandSignatures;
    QHash<QString, std::shared_ptr<Clock::TimerHandle>> m_pendingAckTimers;
};

} // namespace larkspin
