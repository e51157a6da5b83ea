/*
 * Joins the player side to the bridge link. Commands are translated first and then sent, turned
 * into a state request, or dropped, depending on the route. In the other direction, accepted tab
 * reports are emitted again as stateChanged, which subscribers follow.
 */
#include "sources/youtube/YouTubeController.h"

#include "sources/youtube/YouTubeBridgeLink.h"

namespace larkspin {

YouTubeController::YouTubeController(YouTubeBridgeLink& bridge, QObject* parent) : QObject(parent), bridge_(bridge)
{
    // The report's sequence number is dropped here. Naming this object as context ends the
    // connection with it, so the lambda cannot run on a destroyed controller.
    connect(&bridge_, &YouTubeBridgeLink::tabReportAccepted, this,
            [this](const YouTubeTabState& state, quint64) { emit stateChanged(state); });
}

void YouTubeController::send(const YouTubeCommand& command)
{
    const auto translation = YouTubeCommandPolicy::translate(command);
    switch (translation.route) {
    case YouTubeCommandPolicy::Route::wire:
        bridge_.sendCommand(translation.wire.name, translation.wire.params);
        return;
    case YouTubeCommandPolicy::Route::requestState:
        bridge_.requestState();
        return;
    case YouTubeCommandPolicy::Route::nothing:
        return;
    }
}

// The command is taken by value because a coroutine may outlive the caller's expression; its frame
// keeps its own copy.
QCoro::Task<std::optional<YouTubeCommandAck>> YouTubeController::sendAwaitAck(YouTubeCommand command,
                                                                              Clock::Duration timeout)
{
    const auto translation = YouTubeCommandPolicy::translate(command);
    switch (translation.route) {
    case YouTubeCommandPolicy::Route::wire:
        co_return co_await bridge_.sendCommandAwaitAck(translation.wire.name, translation.wire.params, timeout);
    case YouTubeCommandPolicy::Route::requestState:
        // The request still goes out, but there is no acknowledgement to wait for, so the task
        // finishes at once.
        bridge_.requestState();
        co_return std::nullopt;
    case YouTubeCommandPolicy::Route::nothing:
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

void YouTubeController::queryState() { bridge_.requestState(); }

QMetaObject::Connection YouTubeController::subscribeToState(QObject* context,
                                                            std::function<void(const YouTubeTabState&)> onState)
{
    // Connected before the current state is handed over, so a report emitted during that first
    // call is not missed. The first call runs before this method returns, so the callback cannot
    // yet rely on the returned connection.
    auto connection = connect(this, &YouTubeController::stateChanged, context, onState);
    // A signal does not replay: a new follower starts from the state there is.
    if (const std::optional<YouTubeTabState> state = bridge_.lastState()) {
        onState(*state);
    }
    return connection;
}

} // namespace larkspin
