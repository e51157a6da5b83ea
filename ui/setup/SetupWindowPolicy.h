#pragma once

#include <optional>

// The settings window's remembered height.
namespace larkspin::SetupWindowPolicy {

inline constexpr double settingsWidth = 760;
inline constexpr double minimumHeight = 560;
inline constexpr double maximumHeight = 960;
inline constexpr double defaultHeight = 720;
inline constexpr double guidedWidth = 620;
inline constexpr double guidedHeight = 680;

// A stored height that is absent, not a number, not finite or not positive
// gives the default; any other is held between the minimum and maximum.
double settingsHeight(std::optional<double> stored);

} // namespace larkspin::SetupWindowPolicy
