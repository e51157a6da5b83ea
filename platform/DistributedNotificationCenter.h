#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace larkspin {

// Notifications other programs broadcast to the whole login session under a
// name (the Music app's player changes among them). Observers are called on
// the main thread, one notification at a time.
class DistributedNotificationCenter {
public:
    // The notification's user information as it came: keys of any case,
    // values of any kind; none when the notification carried none.
    using Observer = std::function<void(const std::optional<QVariantMap>& userInfo)>;

    virtual ~DistributedNotificationCenter() = default;

    // Calls `observer` for every notification named `name`, from any sender,
    // until the answered token is removed.
    virtual int addObserver(const QString& name, Observer observer) = 0;
    // Unknown tokens are ignored.
    virtual void removeObserver(int token) = 0;
    // Broadcasts `name` with no sender and no user information, delivered at once.
    virtual void postNotification(const QString& name) = 0;
};

} // namespace larkspin
