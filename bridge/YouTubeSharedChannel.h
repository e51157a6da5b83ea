#pragma once

#include "bridge/wire/YouTubeBridgeMessage.h"

#include <QString>

#include <optional>

class QSettings;

namespace larkspin {

class DistributedNotificationCenter;
class YouTubeSafariExtensionBridge;

// The passive second road to the Safari extension: a shared defaults suite
// holding the newest tab state and a pending command, each announced by a
// session-wide notification. The app is never handed the suite, so every
// read and write here ends at once; only the state notification is
// observed. Main thread.
class YouTubeSharedChannel {
public:
    // `suite` none: the channel is closed (the app's case). `notifications`
    // none: nothing is observed.
    YouTubeSharedChannel(YouTubeSafariExtensionBridge& bridge, QSettings* suite,
                         DistributedNotificationCenter* notifications);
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

    YouTubeSafariExtensionBridge& bridge_;
    QSettings* suite_ = nullptr;
    DistributedNotificationCenter* notifications_ = nullptr;
    std::optional<int> sharedStateObserver_;
};

} // namespace larkspin
