#pragma once

#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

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

struct RelayConnection;
class SafariExtensionMessaging;
class SafariExtensionRegistration;
class YouTubeBridgeState;
class YouTubeBridgeToken;
class YouTubeSafariSide;
class YouTubeTabStateBook;

// The bridge's loopback listener and the relay set: the handshake, the
// Safari-side relays, the one Chrome slot with its probe and audition,
// frames out, and their upkeep (the 4 s maintenance pass, readiness probes,
// culling relays that stopped answering). It owns the connections and keeps
// the bridge's status in step as relays come and go; what the command
// routing makes of that is told through its hooks. Main thread.
class YouTubeRelayConnections : public QObject {
    Q_OBJECT
public:
    // The relay places: pending and Safari-side connections together.
    static constexpr int kMaximumConnections = 24;

    struct Settings {
        quint16 port = 0;
        // A connection that sends no first frame within this time is closed.
        Clock::Duration handshakeDeadline;
        // Where the Chrome extension's last visit is noted; none: not noted.
        QSettings* defaults = nullptr;
    };
    // The Safari roads the upkeep nudges, and the tab reports a leaving
    // Safari relay takes with it.
    struct Peers {
        SafariExtensionMessaging& messaging;
        SafariExtensionRegistration& registration;
        YouTubeSafariSide& safariSide;
        YouTubeTabStateBook& tabs;
    };
    struct Hooks {
        // A frame of an admitted relay (its first frame included).
        std::function<void(const YouTubeBridgeMessage& message, const std::optional<QString>& source,
                           RelayConnection* connection)>
            frame;
        // A Chrome relay took the slot, before its first frame is handed on.
        std::function<void()> chromeLinked;
        // The Chrome relay left (not when a newcomer with a tab replaced it).
        std::function<void()> chromeUnlinked;
        // A relay left; the routing follows the relays that remain.
        std::function<void()> relaysChanged;
        // No relay is left: waiting commands are answered with none.
        std::function<void()> lastRelayLost;
        // The relay a readiness probe goes to: the one commands go to first.
        std::function<RelayConnection*()> probeTarget;
        // Which relay takes commands, for the log.
        std::function<QString()> commandSourceName;
        std::function<bool()> safariStandsDown;
        // The shared channel's state, loaded on each upkeep pass.
        std::function<void(const QString& reason)> loadSharedState;
        // A connection was accepted: a tab may be open after all.
        std::function<void()> accepted;
    };

    YouTubeRelayConnections(Clock& clock, YouTubeBridgeState& state, const YouTubeBridgeToken& token,
                            Settings settings, std::stop_token stop, Peers peers, Hooks hooks);
    ~YouTubeRelayConnections() override;

    // Opens the listener, or schedules its retry.
    void startListenerWithRetry();

    bool hasConnection() const { return !safari_.empty() || chrome_; }
    // A relay the upkeep keeps: a Safari relay, or Chrome's while Safari's
    // recovery stands down for it.
    bool hasConnectionForUpkeep() const;
    RelayConnection* chrome() const { return chrome_.get(); }
    bool isSafariRelay(const RelayConnection* connection) const;
    std::vector<RelayConnection*> safariRelays() const;
    bool isListening() const;
    quint16 listeningPort() const;
    int pendingCount() const { return static_cast<int>(pending_.size()); }
    int safariCount() const { return static_cast<int>(safari_.size()); }
    int auditionCount() const { return static_cast<int>(auditions_.size()); }
    int listenerRetryAttempts() const { return listenerRetryAttempts_; }
    const std::optional<QString>& listenerTrouble() const { return listenerTrouble_; }

    // Frames from the Chrome holder keep it from being replaced.
    void noteHeardFrom(const RelayConnection* connection);
    // True for the first Chrome tab report since the slot was filled or cleared.
    bool noteChromeTabReported();
    // A Chrome tab reported within 35 s.
    bool chromeTabReporting() const;

    bool sendFrame(RelayConnection* connection, const YouTubeBridgeMessage& message);
    // A state query to every relay; the extension's nudge when none is up.
    void requestState();
    void cullDeadConnections(const QString& reason);

    // --- upkeep (…_Upkeep.cpp)
    void startMaintenanceLoop();
    bool isMaintenanceRunning() const { return maintenanceRunning_; }
    int consecutiveMaintenanceProbeFailures() const { return consecutiveMaintenanceProbeFailures_; }
    QCoro::Task<bool> probeReady(Clock::Duration timeout);
    // True when a relay is admitted; false after `limit` (none: no limit) or
    // when the bridge stops. No timer runs without a limit.
    QCoro::Task<bool> awaitAdmission(std::optional<Clock::Duration> limit);
    void resolvePing(const QString& id);
    void failPendingPings();
    // Closes every socket at once (the bridge is going).
    void closeAll();

private:
    void scheduleListenerRetry();
    // Notes why the listener is down; true when that is news (the first
    // failure, or a failure of another kind than the last).
    bool noteListenerTrouble(const QString& text);
    void accept();
    void onReadable(RelayConnection* connection);
    void handleFrame(RelayConnection* connection, const QByteArray& body);
    void receiveHello(RelayConnection* connection, const YouTubeBridgeMessage& message);
    bool admitChromeConnection(RelayConnection* connection);
    bool chromeHolderIsIdle() const;
    void auditionChromeConnection(RelayConnection* connection, const YouTubeBridgeMessage& hello);
    void readAudition(RelayConnection* connection, const YouTubeBridgeMessage& frame);
    void slotConnection(RelayConnection* connection, const YouTubeBridgeMessage& message,
                        const std::optional<QString>& source, const std::optional<YouTubeBridgeMessage>& early);
    // `replaced`: a newcomer with a tab takes the Chrome holder's place, so the
    // routing is not told the holder left.
    enum class Leaving { gone, replaced };
    void clearConnectionSlot(RelayConnection* connection, const QString& reason, Leaving leaving = Leaving::gone);
    bool isConnectionCurrent(RelayConnection* connection) const;
    bool isFromOwnUser(const QTcpSocket& socket);
    std::optional<QString> sourceForConnection(RelayConnection* connection) const;
    QCoro::Task<> maintenanceLoop();
    QCoro::Task<> maintenancePass();
    // Nothing a pass could do until a relay comes: no relay, no Safari to
    // nudge, and no recent tab report to vouch for the status.
    bool upkeepCanSleep() const;
    void settleAdmission(quint64 key, bool admitted);
    void announceAdmission();

    Clock& clock_;
    YouTubeBridgeState& state_;
    const YouTubeBridgeToken& token_;
    Settings settings_;
    std::stop_token stop_;
    SafariExtensionMessaging& messaging_;
    SafariExtensionRegistration& registration_;
    YouTubeSafariSide& safariSide_;
    YouTubeTabStateBook& tabs_;
    Hooks hooks_;
    QTcpServer* listener_ = nullptr;
    int listenerRetryAttempts_ = 0;
    std::optional<QString> listenerTrouble_;
    Clock::TimerHandle listenerRetry_;
    std::map<RelayConnection*, std::unique_ptr<RelayConnection>> pending_;
    std::map<RelayConnection*, std::unique_ptr<RelayConnection>> safari_;
    std::unique_ptr<RelayConnection> chrome_;
    std::set<RelayConnection*> auditions_;
    // Loopback peers of other users, refused since the last note in the log.
    int foreignPeersRefused_ = 0;
    std::optional<qint64> foreignPeerNoteAtMs_;
    qint64 chromeLastHeardAtMs_ = 0;
    qint64 chromeHolderProbeAtMs_ = 0;
    qint64 chromeConnectedAtMs_ = 0;
    qint64 chromeLastTabStateAtMs_ = 0;

    bool maintenanceRunning_ = false;
    int consecutiveMaintenanceProbeFailures_ = 0;
    qint64 lastProbeAtMs_ = 0;
    struct PendingPing {
        std::function<void(bool)> done;
        Clock::TimerHandle timeout;
    };
    std::map<QString, PendingPing> pendingPings_;
    quint64 admissionKey_ = 0;
    std::map<quint64, std::function<void(bool)>> admissionWaiters_;
};

} // namespace larkspin
