#pragma once

#include "bridge/YouTubeBrowser.h"
#include "bridge/YouTubeTabStateBook.h"
#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class AppNotifications;
struct RelayConnection;
class YouTubeBridgeState;
class YouTubeBridgeToken;
class YouTubeRelayConnections;
class YouTubeSafariSide;
struct YouTubeTabPresence;

// The frames the relays hand in (errors, pongs, tab states, command
// acknowledgements) and the routing they decide: which browser's relay takes
// commands (the active source, the browser intended, the debounce of a
// switch between two playing browsers), the tab commands target, and which
// tab uuids are Chrome's. Main thread.
class YouTubeIncomingFrames {
public:
    using BrowserChoice = std::function<YouTubeBrowser()>;
    using BrowserPreference = std::function<YouTubeBrowserPreference()>;
    // Hands an acknowledgement to the command that waits for it.
    using Acknowledged = std::function<void(const YouTubeCommandAck& ack)>;

    YouTubeIncomingFrames(Clock& clock, YouTubeBridgeState& state, const YouTubeBridgeToken& token,
                          YouTubeRelayConnections& relays, YouTubeTabStateBook& tabs, YouTubeSafariSide& safariSide,
                          YouTubeTabPresence& presence, AppNotifications& notifications, Acknowledged acknowledged);

    // Frames without the bridge's token are dropped.
    void handle(const YouTubeBridgeMessage& message, const std::optional<QString>& source,
                RelayConnection* connection);

    // --- the routing
    void setBrowserCallbacks(BrowserChoice choice, BrowserPreference preference);
    // A play intent chose the browser; a switch waiting out its debounce is off.
    void preferBrowser(YouTubeBrowser browser);
    std::optional<QString> activeCommandSource() const { return activeCommandSource_; }
    bool chromeIsActiveSource() const;
    std::optional<YouTubeBrowser> effectiveIntendedBrowser() const;
    bool isChromeActive() const;
    bool safariStandsDown() const;
    // The relay set changed: a Chrome relay came, Chrome's left, or any left.
    void chromeLinked();
    void chromeUnlinked();
    void relaysChanged();

    // --- the tab commands target
    std::optional<QString> lastKnownActiveTargetUUID() const { return lastKnownActiveTargetUUID_; }
    void clearTargetUUIDHint(const QString& reason);
    bool isChromeTab(const QString& uuid) const { return chromeTabUUIDs_.contains(uuid); }
    // The Safari tab to follow, by the followed tab and the command target.
    std::optional<YouTubeTabStateBook::SafariRecord> bestSafari();

private:
    std::optional<YouTubeBrowser> browserChoiceNow() const;
    bool chromeTakesCommandSlot() const;
    // The extension answered: the status says ready.
    void markReady();
    void handleStateUpdate(const YouTubeTabState& raw, const std::optional<QString>& source,
                           RelayConnection* connection);
    void handleCommandAck(const YouTubeCommandAck& raw, const std::optional<QString>& source,
                          RelayConnection* connection);
    YouTubeTabState effectiveState(const YouTubeTabState& state, const QString& source, RelayConnection* connection);
    void switchActiveSource(const QString& src, bool debounced);
    void chromeTabClosed(const YouTubeTabState& state);
    void noteChromeTabReported();
    void noteChromeTabUUID(const std::optional<QString>& uuid);

    Clock& clock_;
    YouTubeBridgeState& state_;
    const YouTubeBridgeToken& token_;
    YouTubeRelayConnections& relays_;
    YouTubeTabStateBook& tabs_;
    YouTubeSafariSide& safariSide_;
    YouTubeTabPresence& presence_;
    AppNotifications& notifications_;
    Acknowledged acknowledged_;

    BrowserChoice browserChoice_;
    BrowserPreference browserPreference_;
    std::optional<QString> activeCommandSource_;
    std::optional<YouTubeBrowser> intendedBrowser_;
    // The Chrome intent that the end of the last Chrome link set aside: the
    // next Chrome link (the browser restarted) takes it up again, unless
    // another intent was set meanwhile.
    bool chromeIntentAwaitsLink_ = false;
    std::optional<QString> pendingSourceSwitch_;
    qint64 sourceSwitchRequestedAtMs_ = 0;
    static constexpr qint64 kSourceSwitchDebounceMs = 500;
    std::optional<QString> lastKnownActiveTargetUUID_;
    QSet<QString> chromeTabUUIDs_;
};

} // namespace larkspin
