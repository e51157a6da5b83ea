#pragma once

#include "core/FrameRect.h"
#include "desktoplyrics/DesktopLyricsColour.h"
#include "desktoplyrics/DesktopScreen.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace larkspin {

// The wallpaper sampler as the controller sees it. Main thread only.
class DesktopWallpaperSampling {
public:
    virtual ~DesktopWallpaperSampling() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    // The colour last sampled behind the text (unit square of the screen,
    // from its top left), or none; starts a new sample when the wallpaper or
    // the rectangle changed, reported through onChange.
    virtual std::optional<DesktopLyricsColour> colour(std::uint32_t displayID, const DesktopScreen& screen,
                                                      const FrameRect& textRect) = 0;

    std::function<void()> onChange = [] {};
};

} // namespace larkspin
