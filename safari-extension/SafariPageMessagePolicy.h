#pragma once

#include "bridge/wire/YouTubeBridgeCommand.h"
#include "bridge/wire/YouTubeCommandAck.h"

#include <QVariantMap>

#include <optional>

// How the page script's message maps and the containing app's messages become
// wire values and back. A value of the wrong kind counts as missing, and so
// does a number that is not finite or lies outside what its field can hold.
namespace larkspin::SafariPageMessagePolicy {

// The value under `key` when it is of that kind: texts are texts, flags are
// flags (a flag is no number, a number no flag).
std::optional<QString> text(const QVariantMap& map, const QString& key);
std::optional<bool> flag(const QVariantMap& map, const QString& key);
// A finite number.
std::optional<double> number(const QVariantMap& map, const QString& key);
// An integer value unchanged, a number with a fraction cut toward zero; none
// when it does not fit 64 bits.
std::optional<qint64> integer(const QVariantMap& map, const QString& key);
// An integer value only: a number with a fraction gives none.
std::optional<qint64> wholeInteger(const QVariantMap& map, const QString& key);

// A page's state map; none without a map or without a non-empty "url". Long
// texts are cut as the app cuts them on receipt, so no state is too large a
// frame; `nowMs` stamps a state without its own time.
std::optional<YouTubeTabState> tabState(const std::optional<QVariantMap>& userInfo, qint64 nowMs);
// A page's acknowledgement; none without a non-empty "commandId". Stamped `nowMs`.
std::optional<YouTubeCommandAck> commandAck(const std::optional<QVariantMap>& userInfo, qint64 nowMs);

// Parameters from a map; none for no map or an empty one.
std::optional<YouTubeBridgeCommandParams> params(const std::optional<QVariantMap>& userInfo);
QVariantMap paramsUserInfo(const YouTubeBridgeCommandParams& params);

// The command's identity within the duplicate window: name, target ("*"
// without one), the four numbers (-1 for absent), url, repeat mode and id.
QString commandSignature(YouTubeBridgeCommandName command, const std::optional<YouTubeBridgeCommandParams>& params,
                         const QString& target, const QString& commandID);

// What of a state the app cares about; the position and the counters are not part of it.
QString stateSignature(const YouTubeTabState& state);
// One bucket per half second of position.
qint64 timeBucket(double currentTime);

// The LK_APP_CONNECT payload: a non-empty token and a port within 1...65535.
struct AppConnect {
    QString token;
    quint16 port = 0;
};
std::optional<AppConnect> appConnect(const std::optional<QVariantMap>& userInfo);

// The LK_APP_COMMAND payload.
struct AppCommand {
    YouTubeBridgeCommandName command = YouTubeBridgeCommandName::play;
    std::optional<YouTubeBridgeCommandParams> params;
    std::optional<QString> targetUUID;
    std::optional<QString> commandID;
    std::optional<qint64> issuedAtMs;
};
std::optional<AppCommand> appCommand(const std::optional<QVariantMap>& userInfo);

// A receive error the link waits out (a read retried 160 ms later) instead
// of dropping: "no message" and "no data" by their error numbers or texts.
bool isTransientReceiveError(std::optional<int> posixCode, const QString& description);

} // namespace larkspin::SafariPageMessagePolicy
