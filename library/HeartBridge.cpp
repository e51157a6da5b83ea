/*
 * Holds the heart button's state and passes a toggle on to one registered action. Signals are sent
 * for real changes of state, and countToggle raises a counter that observers can follow.
 */
#include "library/HeartBridge.h"

#include "logging/LogService.h"

namespace larkspin {

HeartBridge::HeartBridge(Log log, QObject* parent) : QObject(parent), log_(std::move(log)) {}

void HeartBridge::publish(bool isFavorite, bool canFavorite)
{
    if (isFavorite_ != isFavorite) {
        isFavorite_ = isFavorite;
        emit isFavoriteChanged();
    }
    if (canFavorite_ != canFavorite) {
        canFavorite_ = canFavorite;
        emit canFavoriteChanged();
    }
}

void HeartBridge::registerAction(std::function<void()> action)
{
    // Read before the move below, so replacing an existing action is not logged as a new
    // registration.
    const bool first = !action_;
    action_ = std::move(action);
    if (first && action_) {
        const QString message = QStringLiteral("heart bridge: registered");
        if (log_) {
            log_(message, QStringLiteral("player"));
        } else {
            LogService::shared().log(message, QStringLiteral("player"));
        }
    }
}

void HeartBridge::toggle()
{
    if (canFavorite_ && action_) {
        action_();
    }
}

void HeartBridge::countToggle()
{
    ++tick_;
    emit tickChanged();
}

} // namespace larkspin
