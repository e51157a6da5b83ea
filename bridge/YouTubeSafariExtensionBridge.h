#pragma once

#include "bridge/YouTubeBrowser.h"
#include "bridge/YouTubePlaybackState.h"
#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

class QSettings;
class QTcpServer;
class QTcpSocket;

namespace larkspin {

class AppNotifications;
class BrowserLauncher;
class SafariExtensionMessenger;

// The app's side of the browser bridge: the loopback listener, the relay
// connections (any number of Safari-side ones, one Chrome slot), the tab
// state it follows, and commands with their acknowledgements. Main thread;
// the app delegate owns the one instance and hands it to its users.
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

    struct Diagnostics {
        QString extensionVersion;
        bool extensionEnabled = false;
        bool connected = false;
        bool ready = false;
        QString playbackStatus;
        std::optional<QString> lastError;
        QString lastTabURL;
        QString lastVideoID;
        qint64 lastUpdateAtMs = 0;
        qint64 lastPongAtMs = 0;
        bool operator==(const Diagnostics&) const = default;
    };

    struct Settings {
        quint16 port = 0; // 0: YouTubeBridgeConstants::loopbackPortIn(this process)
        QString token;    // empty: the build's bridge token
        // A connection that sends no first frame within this time is closed,
        // so idle local sockets cannot hold the places.
        Clock::Duration handshakeDeadline = std::chrono::seconds(5);
        // Where the Chrome extension's last visit is noted; none: not noted.
        QSettings* defaults = nullptr;
        // Safari itself; none: the stand-in of this system.
        SafariExtensionMessenger* safari = nullptr;
        // Starts the browsers; none: the desktop's programs.
        BrowserLauncher* browsers = nullptr;
        // Where the bridge's lines go; none: the app's log, category "youtube".
        std::function<void(const QString& line)> log;
    };

    using AckCallback = std::function<void(std::optional<YouTubeCommandAck>)>;
    using BrowserChoice = std::function<YouTubeBrowser()>;
    using BrowserPreference = std::function<YouTubeBrowserPreference()>;

    static constexpr int kMaximumConnections = 24;
    static constexpr int kRecentEventLogLimit = 30;

    // `notifications`: the app's hub, where a closed Chromium tab is announced.
    YouTubeSafariExtensionBridge(Clock& clock, AppNotifications& notifications, Settings settings,
                                 QObject* parent = nullptr);
    ~YouTubeSafariExtensionBridge() override;

    // Opens the listener (or schedules its retry); a second call does nothing.
    void start();

    // Installed once by the coordinator.
    void setBrowserCallbacks(BrowserChoice choice, BrowserPreference preference);

    // --- status and diagnostics
    const Status& status() const { return m_status; }
    const std::optional<YouTubeTabState>& lastState() const { return m_lastState; }
    const std::optional<YouTubeCommandAck>& lastCommandAck() const { return m_lastCommandAck; }
    const std::optional<YouTubePlaybackState>& playbackState() const { return m_playbackState; }
    const std::optional<QString>& chromeBrowserBundleID() const { return m_chromeBrowserBundleID; }
    std::optional<YouTubeBrowser> lastStateSource() const { return m_lastStateSource; }
    Diagnostics diagnostics() const;
    QString simplePlaybackStatus() const;
    void dumpRecentEvents(const QString& reason);
    const QStringList& recentEvents() const { return m_recentEventLog; }

    void preferBrowser(YouTubeBrowser browser);
    std::optional<YouTubeBrowser> effectiveIntendedBrowser() const;
    bool isChromeActive() const;
    bool safariTabReporting() const;
    bool chromeTabReporting() const;
    // Safari's recovery (its tab wakes, the system's remote command) stands
    // down for Chromium.
    bool safariStandsDown() const;
    std::optional<QString> activeCommandSource() const { return m_activeCommandSource; }
    std::optional<QString> lastKnownActiveTargetUUID() const { return m_lastKnownActiveTargetUUID; }

    // --- commands
    void sendCommand(YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params = {});
    // Calls `done` exactly once: with the acknowledgement, or with none after
    // the time-out or when the last connection is lost.
    void sendCommandAwaitAck(YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params,
                             Clock::Duration timeout, AckCallback done);
    QCoro::Task<std::optional<YouTubeCommandAck>> sendCommandAwaitAck(
        YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params, Clock::Duration timeout);
    void clearTargetUUIDHint(const QString& reason);

    // --- probes and state requests
    void requestState();
    QCoro::Task<bool> probeReady(Clock::Duration timeout);
    QCoro::Task<bool> ensureReady(Clock::Duration timeout);
    void reconnectExtensionIfNeeded();
    QCoro::Task<bool> hasAnyYouTubeTabOpen(qint64 cacheTTLms);

    // --- tab wake and intended video
    void wakeYouTubeTab(bool userInitiated);
    void wakeYouTubeTabRestoringAutoplayCredit();
    void armCreditWake(const QString& reason);
    void noteIntendedVideoURL(const QString& url);
    std::optional<QString> freshIntendedVideoURL() const;
    void showYouTubeTabForPerson();
    void reloadAllYouTubeTabs();

    // --- Safari itself
    bool safariIsRunning() const;
    void openSafariApp();
    // True, false, or none when the walk did not finish within 1.5 s.
    QCoro::Task<std::optional<bool>> scanForYouTubeTabs();

    // --- for the settings window and tests
    bool hasChromeConnection() const { return m_chrome != nullptr; }
    int pendingConnectionCount() const { return static_cast<int>(m_pending.size()); }
    int safariConnectionCount() const { return static_cast<int>(m_safari.size()); }
    int auditionCount() const { return static_cast<int>(m_auditions.size()); }
    bool isListening() const;
    quint16 listeningPort() const;
    int listenerRetryAttempts() const { return m_listenerRetryAttempts; }
    // Why no listener is open (the port held by another program, or another
    // failure), while the bridge retries; none while it listens.
    const std::optional<QString>& listenerTrouble() const { return m_listenerTrouble; }
    bool isMaintenanceRunning() const { return m_maintenanceRunning; }
    int consecutiveMaintenanceProbeFailures() const { return m_consecutiveMaintenanceProbeFailures; }
    void cullDeadConnections(const QString& reason);

signals:
    void statusChanged();
    void lastStateChanged();
    void lastCommandAckChanged();
    void playbackStateChanged();
    void chromeBrowserBundleIDChanged();
    void chromeLinkChanged();

private:
    struct Connection;
    struct SafariStateRecord {
        Connection* connection = nullptr;
        QString tabUUID;
        YouTubeTabState state;
    };
    struct Route {
        std::vector<Connection*> connections;
        std::optional<QString> targetUUID;
    };

    // listener and connections (…_Connections.cpp)
    void startListenerWithRetry();
    void scheduleListenerRetry();
    // Notes why the listener is down; true when that is news (the first
    // failure, or a failure of another kind than the last).
    bool noteListenerTrouble(const QString& text);
    void accept();
    void onReadable(Connection* connection);
    void handleFrame(Connection* connection, const QByteArray& body);
    void receiveHello(Connection* connection, const YouTubeBridgeMessage& message);
    bool admitChromeConnection(Connection* connection);
    bool chromeHolderIsIdle() const;
    void auditionChromeConnection(Connection* connection, const YouTubeBridgeMessage& hello);
    void readAudition(Connection* connection, const YouTubeBridgeMessage& frame);
    void slotConnection(Connection* connection, const YouTubeBridgeMessage& message,
                        const std::optional<QString>& source, const std::optional<YouTubeBridgeMessage>& early);
    void clearConnectionSlot(Connection* connection, const QString& reason);
    bool isConnectionCurrent(Connection* connection) const;
    bool isFromOwnUser(const QTcpSocket& socket);
    std::optional<QString> sourceForConnection(Connection* connection) const;
    bool hasConnection() const { return !m_safari.empty() || m_chrome; }
    bool hasConnectionForUpkeep() const;
    bool chromeTakesCommandSlot() const;
    std::optional<YouTubeBrowser> browserChoiceNow() const;
    bool sendFrame(Connection* connection, const YouTubeBridgeMessage& message);

    // incoming frames (…_Incoming.cpp)
    void handleIncoming(const YouTubeBridgeMessage& message, const std::optional<QString>& source,
                        Connection* connection);
    void handleStateUpdate(const YouTubeTabState& raw, const std::optional<QString>& source, Connection* connection);
    void handleCommandAck(const YouTubeCommandAck& raw, const std::optional<QString>& source, Connection* connection);
    bool shouldAcceptIncomingState(const YouTubeTabState& state);
    YouTubeTabState effectiveState(const YouTubeTabState& state, const QString& source, Connection* connection);
    std::optional<SafariStateRecord> bestSafariStateEntry();
    void switchActiveSource(const QString& src, bool debounced);
    void chromeTabClosed(const YouTubeTabState& state);
    void noteChromeTabReported();
    void noteChromeTabUUID(const std::optional<QString>& uuid);
    void logIncomingStateIfNeeded(const YouTubeTabState& state);
    void reloadStaleYouTubeTabsIfNeeded(std::optional<qint64> reportedVersion);
    void publishState(const YouTubeTabState& state, YouTubeBrowser from);

    // commands (…_Commands.cpp)
    bool dispatchCommand(YouTubeBridgeCommandName command, const std::optional<YouTubeBridgeCommandParams>& params,
                         const QString& commandID, qint64 issuedAtMs);
    std::optional<QString> resolvedTargetUUIDForCommand(YouTubeBridgeCommandName command, qint64 issuedAtMs);
    std::optional<QString> resolvedTargetUUIDForFallback() const;
    Route commandRoute(const std::optional<QString>& targetUUID);
    std::optional<std::vector<Connection*>> safariCommandConnections(const std::optional<QString>& targetUUID);
    Connection* connectionForCommands();
    void scheduleAckFallbackRelayIfNeeded(YouTubeBridgeCommandName command,
                                          const std::optional<YouTubeBridgeCommandParams>& params,
                                          const QString& commandID, qint64 issuedAtMs, bool sentViaSocket);
    void failPendingCommandAcks();
    void failPendingPings();

    // Safari extension messaging (the Safari side is built on this system as
    // far as the messenger lets it)
    void dispatchAppConnectIfNeeded(bool force, const QString& reason);
    void dispatchQueryStateFallback();
    void dispatchCommandFallback(YouTubeBridgeCommandName command,
                                 const std::optional<YouTubeBridgeCommandParams>& params, const QString& commandID,
                                 qint64 issuedAtMs);

    // upkeep (…_Upkeep.cpp)
    void startMaintenanceLoop();
    QCoro::Task<> maintenanceLoop();
    QCoro::Task<> maintenancePass();

    void appendRecentEvent(const QString& event);
    YouTubeBridgeMessage baseMessage(YouTubeBridgeMessageType type) const;
    QString bridgeToken() const;
    bool tokenMatches(const std::optional<QString>& token) const;
    void setStatus(const Status& status);
    void setChromeBrowserBundleID(const std::optional<QString>& id);
    void log(const QString& line) const;

    Clock& m_clock;
    AppNotifications& m_notifications;
    Settings m_settings;
    std::unique_ptr<SafariExtensionMessenger> m_ownedSafari;
    SafariExtensionMessenger* m_safariMessenger = nullptr;
    // Stopped when the bridge goes: its coroutines' sleeps end early, and
    // every coroutine checks the token after each await.
    std::stop_source m_stop;

    Status m_status;
    std::optional<YouTubeTabState> m_lastState;
    std::optional<YouTubeCommandAck> m_lastCommandAck;
    std::optional<YouTubePlaybackState> m_playbackState;
    std::optional<QString> m_chromeBrowserBundleID;
    std::optional<YouTubeBrowser> m_lastStateSource;

    QTcpServer* m_listener = nullptr;
    int m_listenerRetryAttempts = 0;
    std::optional<QString> m_listenerTrouble;
    Clock::TimerHandle m_listenerRetry;
    std::map<Connection*, std::unique_ptr<Connection>> m_pending;
    std::map<Connection*, std::unique_ptr<Connection>> m_safari;
    std::unique_ptr<Connection> m_chrome;
    std::set<Connection*> m_auditions;
    // Loopback peers of other users, refused since the last note in the log.
    int m_foreignPeersRefused = 0;
    std::optional<qint64> m_foreignPeerNoteAtMs;
    std::vector<SafariStateRecord> m_latestSafariStateByTab;
    qint64 m_chromeLastHeardAtMs = 0;
    qint64 m_chromeHolderProbeAtMs = 0;
    qint64 m_chromeConnectedAtMs = 0;
    qint64 m_chromeLastTabStateAtMs = 0;
    bool m_started = false;

    struct PendingAck {
        AckCallback done;
        Clock::TimerHandle timeout;
        Clock::TimerHandle fallback;
        bool awaited = false; // a coroutine waits: resumed when the bridge goes
    };
    std::map<QString, PendingAck> m_pendingAcks;
    struct PendingPing {
        std::function<void(bool)> done;
        Clock::TimerHandle timeout;
    };
    std::map<QString, PendingPing> m_pendingPings;

    qint64 m_lastPongAtMs = 0;
    qint64 m_lastProbeAtMs = 0;
    int m_consecutiveMaintenanceProbeFailures = 0;
    qint64 m_lastAppConnectDispatchAtMs = 0;
    std::optional<QString> m_activeCommandSource;
    std::optional<QString> m_pendingSourceSwitch;
    qint64 m_sourceSwitchRequestedAtMs = 0;
    static constexpr qint64 kSourceSwitchDebounceMs = 500;
    std::optional<QString> m_lastStateLogSignature;
    qint64 m_lastStateLogAtMs = 0;
    bool m_maintenanceRunning = false;
    std::optional<bool> m_cachedHasYouTubeTab;
    qint64 m_lastTabPresenceCheckAtMs = 0;
    qint64 m_noTabBackoffUntilMs = 0;
    QHash<QString, qint64> m_latestSeqByStreamKey;
    QHash<QString, qint64> m_latestUpdatedAtByStreamKey;
    qint64 m_lastStaleStateDropLogAtMs = 0;
    qint64 m_ignoreHeartbeatUntilMs = 0;
    std::optional<QString> m_lastKnownActiveTargetUUID;
    QSet<QString> m_chromeTabUUIDs;
    QStringList m_recentEventLog;
    bool m_didReloadStaleContentScript = false;
    bool m_didLogDeferredStaleReload = false;
    Clock::TimerHandle m_staleReload;
    std::optional<YouTubeBrowser> m_intendedBrowser;
    // The Chrome intent that the end of the last Chrome link set aside: the
    // next Chrome link (the browser restarted) takes it up again, unless
    // another intent was set meanwhile.
    bool m_chromeIntentAwaitsLink = false;
    BrowserChoice m_browserChoice;
    BrowserPreference m_browserPreference;
    qint64 m_lastFocusWakeAtMs = 0;
    static constexpr qint64 kFocusWakeCooldownMs = 8000;
    qint64 m_lastAutoplayCreditWakeAtMs = 0;
    qint64 m_creditWakeArmedAtMs = 0;
    QString m_intendedVideoURL;
    qint64 m_intendedVideoAtMs = 0;
};

} // namespace larkspin
