#pragma once

#include "bridge/wire/YouTubeBridgeMessage.h"

#include <QString>

#include <optional>

namespace larkspin {

struct RelayConnection;
class YouTubeSafariExtensionBridge;

// The frames the relays hand in: errors, pongs, tab states and command
// acknowledgements, and what each changes in the bridge that owns it (its
// status, the tab it follows, which browser's relay takes commands). Kept
// apart so the bridge holds the state and this the rules for changing it on
// each frame. Main thread.
class YouTubeIncomingFrames {
public:
    explicit YouTubeIncomingFrames(YouTubeSafariExtensionBridge& bridge);

    // Frames without the bridge's token are dropped.
    void handle(const YouTubeBridgeMessage& message, const std::optional<QString>& source,
                RelayConnection* connection);
    // A play intent chose the browser: a switch waiting out its debounce is off.
    void dropPendingSourceSwitch() { pendingSourceSwitch_.reset(); }

private:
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

    YouTubeSafariExtensionBridge& bridge_;
    std::optional<QString> pendingSourceSwitch_;
    qint64 sourceSwitchRequestedAtMs_ = 0;
    static constexpr qint64 kSourceSwitchDebounceMs = 500;
};

} // namespace larkspin
