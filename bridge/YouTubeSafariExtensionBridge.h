#pragma once

#include "bridge/YouTubeBrowser.h"
#include "bridge/YouTubePlaybackState.h"
#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include "bridge/SafariExtensionRegistration.h"
#include "bridge/YouTubeBridgeState.h"
#include "bridge/YouTubeBridgeToken.h"
#include "bridge/YouTubeIncomingFrames.h"
#include "bridge/YouTubeRelayConnections.h"
#include "bridge/YouTubeSafariSide.h"
#include "bridge/YouTubeTabPresence.h"
#include "bridge/YouTubeTabStateBook.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QSettings;

namespace larkspin {

class AppNotifications;
class BrowserLauncher;
class DistributedNotificationCenter;
class SafariExtensionMessaging;
class SafariExtensionMessenger;
class YouTubeBridgeCommands;
class YouTubeSharedChannel;

// The app's side of the browser bridge, as its users see it: what it
// publishes (status, the tab state it follows, acknowledgements, routing and
// diagnostics) and the calls that reach a tab. It wires its parts together:
// the relay set with its upkeep, the incoming frames with the routing they
// decide, the commands with their acknowledgements, Safari's side and the
// book of tab reports. Main thread; the app delegate owns the one instance
// and hands it to its users.
class YouTubeSafariExtensionBridge : public QObject {
    Q_OBJECT
public:
    using Status = YouTubeBridgeStatus;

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
        // The tools that read and repair the Safari extension's registration,
        // and the running copy of the app; empty: not on this system.
        SafariExtensionRegistration::Tools safariTools;
        SafariExtensionRegistration::Install safariInstall;
        // The defaults suite shared with the Safari extension; none: the
        // side channel stays closed (the app never opens it).
        QSettings* sharedSuite = nullptr;
        // Where the side channel's state notification is observed; none: nowhere.
        DistributedNotificationCenter* broadcasts = nullptr;
        // Starts the browsers; none: the desktop's programs.
        BrowserLauncher* browsers = nullptr;
        // Where the bridge's lines go; none: the app's log, category "youtube".
        std::function<void(const QString& line)> log;
    };

    using AckCallback = std::function<void(std::optional<YouTubeCommandAck>)>;
    using BrowserChoice = std::function<YouTubeBrowser()>;
    using BrowserPreference = std::function<YouTubeBrowserPreference()>;

    // The relay places: pending and Safari-side connections together.
    static constexpr int kMaximumConnections = YouTubeRelayConnections::kMaximumConnections;
    static constexpr int kRecentEventLogLimit = YouTubeBridgeState::kRecentEventLogLimit;

    // `notifications`: the app's hub, where a closed Chromium tab is announced.
    YouTubeSafariExtensionBridge(Clock& clock, AppNotifications& notifications, Settings settings,
                                 QObject* parent = nullptr);
    ~YouTubeSafariExtensionBridge() override;

    // Opens the listener (or schedules its retry); a second call does nothing.
    void start();

    // Installed once by the coordinator.
    void setBrowserCallbacks(BrowserChoice choice, BrowserPreference preference);

    // --- status and diagnostics
    // What the bridge publishes, and the signals of its changes.
    const YouTubeBridgeState& published() const { return *m_state; }
    const Status& status() const { return m_state->status(); }
    const std::optional<YouTubeTabState>& lastState() const { return m_state->lastState(); }
    const std::optional<YouTubeCommandAck>& lastCommandAck() const { return m_state->lastCommandAck(); }
    const std::optional<YouTubePlaybackState>& playbackState() const { return m_state->playbackState(); }
    const std::optional<QString>& chromeBrowserBundleID() const { return m_state->chromeBrowserBundleID(); }
    std::optional<YouTubeBrowser> lastStateSource() const { return m_state->lastStateSource(); }
    Diagnostics diagnostics() const;
    QString simplePlaybackStatus() const;
    void dumpRecentEvents(const QString& reason);
    const QStringList& recentEvents() const { return m_state->recentEvents(); }

    void preferBrowser(YouTubeBrowser browser);
    std::optional<YouTubeBrowser> effectiveIntendedBrowser() const;
    bool isChromeActive() const;
    bool safariTabReporting() const;
    bool chromeTabReporting() const;
    // Safari's recovery (its tab wakes, the system's remote command) stands
    // down for Chromium.
    bool safariStandsDown() const;
    std::optional<QString> activeCommandSource() const { return m_incoming->activeCommandSource(); }
    std::optional<QString> lastKnownActiveTargetUUID() const { return m_incoming->lastKnownActiveTargetUUID(); }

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
    void wakeYouTubeTab(bool userInitiated) { m_safariSide->wakeYouTubeTab(userInitiated); }
    void wakeYouTubeTabRestoringAutoplayCredit() { m_safariSide->wakeYouTubeTabRestoringAutoplayCredit(); }
    void armCreditWake(const QString& reason) { m_safariSide->armCreditWake(reason); }
    void noteIntendedVideoURL(const QString& url) { m_safariSide->noteIntendedVideoURL(url); }
    std::optional<QString> freshIntendedVideoURL() const { return m_safariSide->freshIntendedVideoURL(); }
    void showYouTubeTabForPerson();
    void reloadAllYouTubeTabs() { m_safariSide->reloadAllYouTubeTabs(); }

    // --- Safari itself
    // Safari is installed here; where it is not, everything of Safari's
    // answers "unavailable" and the app offers no Safari road.
    bool safariOnSystem() const;
    bool safariIsRunning() const { return m_safariSide->isRunning(); }
    void openSafariApp() { m_safariSide->openApp(); }
    // Behind the other windows; nothing where Safari is not.
    void openInSafari(const QUrl& url);
    // The app's identifier followed by ".safari-extension".
    static QString safariExtensionIdentifier();

    // --- the Safari extension's registration
    QCoro::Task<> refreshExtensionEnabledState() { return m_registration->refreshExtensionEnabledState(); }
    void openSafariExtensionPreferences() { m_registration->openSafariExtensionPreferences(); }
    SafariExtensionRegistration& safariRegistration() { return *m_registration; }
    // The last tab state, from any browser, is 0 to maxAgeMs old.
    bool hasFreshSharedState(qint64 maxAgeMs) const;
    // True, false, or none when the walk did not finish within 1.5 s.
    QCoro::Task<std::optional<bool>> scanForYouTubeTabs() { return m_safariSide->scanForYouTubeTabs(); }

    // --- for the settings window and tests
    bool hasChromeConnection() const { return m_relays->chrome() != nullptr; }
    int pendingConnectionCount() const { return m_relays->pendingCount(); }
    int safariConnectionCount() const { return m_relays->safariCount(); }
    int auditionCount() const { return m_relays->auditionCount(); }
    bool isListening() const { return m_relays->isListening(); }
    quint16 listeningPort() const { return m_relays->listeningPort(); }
    int listenerRetryAttempts() const { return m_relays->listenerRetryAttempts(); }
    // Why no listener is open (the port held by another program, or another
    // failure), while the bridge retries; none while it listens.
    const std::optional<QString>& listenerTrouble() const { return m_relays->listenerTrouble(); }
    bool isMaintenanceRunning() const { return m_relays->isMaintenanceRunning(); }
    int consecutiveMaintenanceProbeFailures() const { return m_relays->consecutiveMaintenanceProbeFailures(); }
    void cullDeadConnections(const QString& reason) { m_relays->cullDeadConnections(reason); }

signals:
    // A tab report the bridge follows, in order, numbered by the order of
    // acceptance: what a display of the tab shows.
    void tabReportAccepted(const YouTubeTabState& report, quint64 sequence);

private:
    bool hasConnection() const { return m_relays->hasConnection(); }
    void log(const QString& line) const { m_state->log(line); }

    Clock& m_clock;
    Settings m_settings;
    const YouTubeBridgeToken m_token;
    // Stopped when the bridge goes: its coroutines' sleeps end early, and
    // every coroutine checks the token after each await.
    std::stop_source m_stop;
    bool m_started = false;

    // First, so they go last: every part publishes here.
    std::unique_ptr<YouTubeBridgeState> m_state;
    YouTubeTabPresence m_presence;
    std::unique_ptr<SafariExtensionMessenger> m_ownedSafari;
    SafariExtensionMessenger* m_safari = nullptr;
    std::unique_ptr<YouTubeTabStateBook> m_tabs;
    std::unique_ptr<YouTubeSafariSide> m_safariSide;
    std::unique_ptr<SafariExtensionMessaging> m_safariMessaging;
    std::unique_ptr<SafariExtensionRegistration> m_registration;
    std::unique_ptr<YouTubeSharedChannel> m_shared;
    // Before the relays: they hand frames in until they go.
    std::unique_ptr<YouTubeIncomingFrames> m_incoming;
    std::unique_ptr<YouTubeRelayConnections> m_relays;
    std::unique_ptr<YouTubeBridgeCommands> m_commands;
};

} // namespace larkspin
