#pragma once

#include "bridge/wire/YouTubeTabState.h"

#include <array>
#include <optional>

// The numbers of the playback extras: the one rule every speed passes, the
// speeds the speed button steps through, and what a reported volume means.
namespace larkspin::PlaybackExtrasPolicy {

inline constexpr double kNormalRate = 1.0;
// Two speeds closer than this are the same speed.
inline constexpr double kRateTolerance = 0.001;
// A volume at or below this is silence.
inline constexpr double kMutedLevel = 0.001;

// The speeds the speed button offers, in its order.
inline constexpr std::array<double, 5> kSelectableRates{0.75, 1.0, 1.25, 1.5, 2.0};

// Any speed, from the user, a backend or the stored defaults: a finite one
// above zero clamped to 0.25 ... 4, anything else normal speed (the in-app
// player's own rule).
double usableRate(double rate);
bool sameRate(double a, double b);
// The index in kSelectableRates of the first entry within kRateTolerance.
std::optional<std::size_t> selectableIndex(double rate);

// The pinned speed a launch starts with: a stored speed only when it is one
// the button offers (else the launch starts at normal speed).
std::optional<double> launchRate(std::optional<double> stored);

// A level a backend reported, clamped to 0 ... 1; none when not finite.
std::optional<double> usableLevel(double level);
bool isSilent(double level);

// The level a YouTube tab plays at: none without a tab or a state, for a
// volume that is not finite, and for a page the browser's autoplay policy
// muted (its real level cannot be read); 0 for a page the user muted.
std::optional<double> tabLevel(const std::optional<YouTubeTabState>& state, bool hasTab);

} // namespace larkspin::PlaybackExtrasPolicy
