#pragma once

#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace larkspin {

struct RelayConnection;
class SafariExtensionMessaging;
class YouTubeBridgeState;
class YouTubeBridgeToken;
class YouTubeIncomingFrames;
class YouTubeRelayConnections;
class YouTubeSharedChannel;
class YouTubeTabStateBook;

// The bridge's commands: which relay and tab each goes to, the
// acknowledgements awaited with their time-outs, and Safari's relay when no
// socket carries a command or its acknowledgement is late. It reads the
// routing the incoming frames decide and owns only the commands in flight.
// Main thread.
class YouTubeBridgeCommands {
public:
    using AckCallback = std::function<void(std::optional<YouTubeCommandAck>)>;
    // Where a command can go and what decides which road it takes.
    struct Roads {
        YouTubeRelayConnections& relays;
        YouTubeIncomingFrames& routing;
        YouTubeTabStateBook& tabs;
        YouTubeSharedChannel& shared;
        SafariExtensionMessaging& messaging;
    };

    YouTubeBridgeCommands(Clock& clock, YouTubeBridgeState& state, const YouTubeBridgeToken& token, Roads roads);
    ~YouTubeBridgeCommands();

    void send(YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params);
    // Calls `done` exactly once: with the acknowledgement, or with none after
    // the time-out or when the last connection is lost.
    void sendAwaitingAck(YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params,
                         Clock::Duration timeout, AckCallback done);
    QCoro::Task<std::optional<YouTubeCommandAck>> sendAwaitingAck(
        YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params, Clock::Duration timeout);

    // Hands an acknowledgement to the command that waits for it.
    void settle(const YouTubeCommandAck& ack);
    void failPendingAcks();
    // Answers the waiting coroutines with none; drops the callers' own
    // callbacks (the bridge is going, and what they point at may be gone).
    void abandon();

    // The relay that answers a probe: the one commands go to first.
    RelayConnection* connectionForCommands();

private:
    struct Route {
        std::vector<RelayConnection*> connections;
        std::optional<QString> targetUUID;
    };

    bool dispatch(YouTubeBridgeCommandName command, const std::optional<YouTubeBridgeCommandParams>& params,
                  const QString& commandID, qint64 issuedAtMs);
    std::optional<QString> resolvedTargetUUIDForCommand(YouTubeBridgeCommandName command, qint64 issuedAtMs);
    std::optional<QString> resolvedTargetUUIDForFallback() const;
    // The command's target as Safari may be told it: none for a Chrome tab's.
    std::optional<QString> safariTargetForCommand(YouTubeBridgeCommandName command, qint64 issuedAtMs);
    Route commandRoute(const std::optional<QString>& targetUUID);
    std::optional<std::vector<RelayConnection*>> safariCommandConnections(const std::optional<QString>& targetUUID);
    void dispatchFallback(YouTubeBridgeCommandName command, const std::optional<YouTubeBridgeCommandParams>& params,
                          const QString& commandID, qint64 issuedAtMs);
    void scheduleAckFallbackRelayIfNeeded(YouTubeBridgeCommandName command,
                                          const std::optional<YouTubeBridgeCommandParams>& params,
                                          const QString& commandID, qint64 issuedAtMs, bool sentViaSocket);

    Clock& clock_;
    YouTubeBridgeState& state_;
    const YouTubeBridgeToken& token_;
    YouTubeRelayConnections& relays_;
    YouTubeIncomingFrames& routing_;
    YouTubeTabStateBook& tabs_;
    YouTubeSharedChannel& shared_;
    SafariExtensionMessaging& messaging_;
    struct PendingAck {
        AckCallback done;
        Clock::TimerHandle timeout;
        Clock::TimerHandle fallback;
        bool awaited = false; // a coroutine waits: resumed when the bridge goes
    };
    std::map<QString, PendingAck> pendingAcks_;
};

} // namespace larkspin
