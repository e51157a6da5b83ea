#pragma once

// What the YouTube driver's source files share and nothing else needs.

#include "bridge/wire/YouTubeTabState.h"
#include "core/async/Clock.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <optional>

namespace larkspin::YouTubeDriverDetail {

inline constexpr char kCategory[] = "youtube";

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
