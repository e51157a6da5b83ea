/*
 * Turns raw speeds and volumes into values the extras can use, or into none where there is no
 * usable value. The functions keep no state and can be called in any order.
 */
#include "nowplaying/extras/PlaybackExtrasPolicy.h"

#include "playback/LocalPlaybackPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::PlaybackExtrasPolicy {

namespace {

// How the page reports a mute the browser imposed.
const QString mutedByPolicy = QStringLiteral("muted-by-policy");

} // namespace

double usableRate(double rate)
{
    return LocalPlaybackPolicy::clampRate(rate);
}

bool sameRate(double a, double b)
{
    return std::abs(a - b) <= kRateTolerance;
}

std::optional<std::size_t> selectableIndex(double rate)
{
    for (std::size_t i = 0; i < kSelectableRates.size(); ++i) {
        if (sameRate(kSelectableRates[i], rate)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<double> launchRate(std::optional<double> stored)
{
    if (!stored || !selectableIndex(*stored)) {
        return std::nullopt;
    }
    // The stored number itself comes back, not the list entry it matched: 1.2504 stays 1.2504.
    return stored;
}

std::optional<double> usableLevel(double level)
{
    // Without this check the clamp would turn an infinite level into 1.
    if (!std::isfinite(level)) {
        return std::nullopt;
    }
    return std::clamp(level, 0.0, 1.0);
}

bool isSilent(double level)
{
    return level <= kMutedLevel;
}

std::optional<double> tabLevel(const std::optional<YouTubeTabState>& state, bool hasTab)
{
    if (!hasTab || !state || !std::isfinite(state->volume)) {
        return std::nullopt;
    }
    // The mute is judged before the level: a muted page that reports 0.8 reads as 0.
    if (state->muted) {
        if (state->playbackPolicy == mutedByPolicy) {
            return std::nullopt;
        }
        return 0.0;
    }
    return usableLevel(state->volume);
}

} // namespace larkspin::PlaybackExtrasPolicy
