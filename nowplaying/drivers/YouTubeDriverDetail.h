#pragma once

// What the YouTube driver's parts share and nothing else needs.

#include "bridge/wire/YouTubeCommandAck.h"
#include "bridge/wire/YouTubeTabState.h"
#include "core/async/Clock.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stop_token>

namespace larkspin::YouTubeDriverDetail {

inline constexpr char kCategory[] = "youtube";

// One command's tokens: `alive` stops when the coordinator goes (nothing
// may touch the driver after that); `cancel` also when the command is let
// go as stale.
struct Run {
    std::stop_token alive;
    std::stop_token cancel;
    bool gone() const { return alive.stop_requested(); }
    bool cancelled() const { return cancel.stop_requested(); }
};

using Ack = std::optional<YouTubeCommandAck>;

inline Clock::Duration seconds(double s)
{
    return std::chrono::milliseconds(static_cast<qint64>(std::max(s, 0.0) * 1000.0));
}

inline QString word(bool playing)
{
    return playing ? QStringLiteral("playing") : QStringLiteral("paused");
}

inline std::optional<QString> normalizedVideo(const std::optional<QString>& id)
{
    if (!id) {
        return std::nullopt;
    }
    const QString trimmed = id->trimmed().toLower();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// The baseline every confirmation measures against: the newest stamp known.
inline qint64 stampOf(const std::optional<YouTubeTabState>& state)
{
    return state ? state->updatedAtMs : 0;
}

} // namespace larkspin::YouTubeDriverDetail
