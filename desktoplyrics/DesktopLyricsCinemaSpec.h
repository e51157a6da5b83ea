#pragma once

#include "desktoplyrics/DesktopLyricsColour.h"

#include <array>
#include <optional>

// The constants and pure rules the desktop-lyrics stages share: the depth
// tiers of a line by its distance from the current one, and the colour rules.
namespace larkspin::DesktopLyricsCinemaSpec {

struct Tier {
    double scale;
    double nextOpacity;     // distance >= 0
    double previousOpacity; // distance < 0
    double blur;
};

// Indexed by min(|distance|, 5).
inline constexpr std::array<Tier, 6> tiers{{
    {1.0, 1.0, 1.0, 0.0},
    {0.82, 0.48, 0.40, 1.2},
    {0.72, 0.24, 0.20, 2.4},
    {0.66, 0.16, 0.12, 3.0},
    {0.62, 0.10, 0.08, 3.6},
    {0.58, 0.0, 0.0, 4.0},
}};

struct CoverColours {
    std::optional<DesktopLyricsColour> average;
    std::optional<DesktopLyricsColour> vivid;

    bool operator==(const CoverColours&) const = default;
};

} // namespace larkspin::DesktopLyricsCinemaSpec
