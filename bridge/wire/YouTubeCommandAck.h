/*
 * Holds the outcome of one bridge command, with an optional state of the tab, and converts it to
 * and from wire JSON.
 */
#pragma once

#include "bridge/wire/YouTubeTabState.h"

namespace larkspin {

// A relay's answer to one COMMAND.
struct YouTubeCommandAck {
    QString commandId;
    bool ok = false;
    std::optional<QString> error;
    qint64 seq = 0;
    std::optional<YouTubeTabState> state;
    qint64 updatedAtMs = 0;

    bool operator==(const YouTubeCommandAck&) const = default;

    Result<QJsonObject> toJson() const;
    static Result<YouTubeCommandAck> fromJson(const QJsonObject& object);
};

} // namespace larkspin
