#pragma once

#include "bridge/wire/YouTubeBridgeCommand.h"
#include "bridge/wire/YouTubeCommandAck.h"

#include <QByteArray>

namespace larkspin {

enum class YouTubeBridgeMessageType {
    hello, command, commandAck, queryState, stateUpdate, error, heartbeat, ping, pong
};

// "HELLO", "COMMAND", "COMMAND_ACK", ...
QString youTubeBridgeMessageTypeText(YouTubeBridgeMessageType type);
// Exact, case-sensitive match; "ping" is no type.
std::optional<YouTubeBridgeMessageType> youTubeBridgeMessageTypeFromText(const QString& text);

// The one envelope of every frame between the app and its relays; `type`
// says which fields matter.
struct YouTubeBridgeMessage {
    YouTubeBridgeMessageType type = YouTubeBridgeMessageType::heartbeat;
    std::optional<QString> token;
    std::optional<QString> id;
    std::optional<YouTubeBridgeCommandName> command;
    std::optional<YouTubeBridgeCommandParams> params;
    std::optional<QString> targetUUID;
    std::optional<YouTubeTabState> state;
    std::optional<YouTubeCommandAck> ack;
    std::optional<QString> message;
    std::optional<qint64> timestampMs;
    std::optional<QString> source;
    std::optional<qint64> tabId;
    std::optional<QString> browser;

    bool operator==(const YouTubeBridgeMessage&) const = default;

    Result<QJsonObject> toJson() const;
    static Result<YouTubeBridgeMessage> fromJson(const QJsonObject& object);
    // Whole-document forms used by the frame codec.
    Result<QByteArray> toJsonBytes() const;
    static Result<YouTubeBridgeMessage> fromJsonBytes(const QByteArray& bytes);
};

// A command as kept in the app-group side channel.
struct YouTubeSharedCommand {
    QString id;
    YouTubeBridgeCommandName action = YouTubeBridgeCommandName::play;
    std::optional<YouTubeBridgeCommandParams> params;
    std::optional<QString> targetUUID;
    qint64 timestampMs = 0;

    bool operator==(const YouTubeSharedCommand&) const = default;

    // True while the command is at most 8000 ms old at nowMs.
    bool isFresh(qint64 nowMs) const;

    Result<QJsonObject> toJson() const;
    static Result<YouTubeSharedCommand> fromJson(const QJsonObject& object);
};

} // namespace larkspin
