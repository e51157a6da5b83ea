#pragma once

#include "bridge/wire/YouTubeCommandAck.h"
#include "bridge/wire/YouTubeTabState.h"
#include "core/async/Clock.h"
#include "sources/youtube/YouTubeCommand.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <optional>

namespace larkspin {

class YouTubeBridgeLink;

// The player-facing front of the browser bridge: player commands in, wire
// commands out (YouTubeCommandPolicy), and the bridge's tab state passed on
// to whoever follows it. It keeps nothing about commands: retries, locks and
// confirmation are the coordinator's. Main thread; the app delegate owns the
// one instance.
class YouTubeController : public QObject {
    Q_OBJECT
public:
    explicit YouTubeController(YouTubeBridgeLink& bridge, QObject* parent = nullptr);

    // Fire and forget.
    void send(const YouTubeCommand& command);
    // The acknowledgement, or none: after `timeout` (the caller's, passed on
    // unchanged), at once for a command that sends nothing, and always for
    // queryState, whose answer comes as a state.
    QCoro::Task<std::optional<YouTubeCommandAck>> sendAwaitAck(YouTubeCommand command, Clock::Duration timeout);
    // Asks every connected relay for a fresh state.
    void queryState();

    // Calls `onState` with the bridge's current state, when there is one, and
    // then with every state published, until `context` goes or the returned
    // connection is disconnected. A subscriber may see one state twice.
    QMetaObject::Connection subscribeToState(QObject* context, std::function<void(const YouTubeTabState&)> onState);

    YouTubeBridgeLink& bridge() const { return bridge_; }

signals:
    // Every tab report the bridge accepts, in order.
    void stateChanged(const YouTubeTabState& state);

private:
    YouTubeBridgeLink& bridge_;
};

} // namespace larkspin
