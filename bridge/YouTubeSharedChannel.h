#pragma once

#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include <QString>

#include <functional>
#include <optional>

class QSettings;

namespace larkspin {

class DistributedNotificationCenter;
class YouTubeBridgeState;

// The passive second road to the Safari extension: a shared defaults suite
// holding the newest tab state and a pending command, each announced by a
// session-wide notification. The app is never handed the suite, so every
// read and write here ends at once; only the state notification is
// observed. Main thread.
class YouTubeSharedChannel {
public:
    // Whether a relay is connected.
    using HasRelay = std::function<bool()>;
    // A loaded state the bridge now follows, to be handed on to the display.
    using Followed = std::function<void(const YouTubeTabState& state)>;

    // A loaded state is published in `state`, then given to `followed`.
    // `suite` none: the channel is closed (the app's case). `notifications`
    // none: nothing is observed.
    YouTubeSharedChannel(Clock& clock, YouTubeBridgeState& state, HasRelay hasRelay, QSettings* suite,
                         DistributedNotificationCenter* notifications, Followed followed = {});
    ~YouTubeSharedChannel();

    bool isOpen() const { return suite_ != nullptr; }
    // Once; the observer loads the suite's state on every notification.
    void startSharedStateObserverIfNeeded();
    void loadSharedStateFromDefaults(const QString& reason);
    std::optional<QString> sharedActiveUUID() const;
    std::optional<QString> sharedLatestStateUUID() const;
    void publishSharedCommand(const YouTubeSharedCommand& command, const QString& reason);

private:
    std::optional<YouTubeTabState> sharedState() const;

    Clock& clock_;
    YouTubeBridgeState& state_;
    HasRelay hasRelay_;
    Followed followed_;
    QSettings* suite_ = nullptr;
    DistributedNotificationCenter* notifications_ = nullptr;
    std::optional<int> sharedStateObserver_;
};

} // namespace larkspin
