#pragma once

namespace larkspin {

// An sRGB colour of the desktop lyrics, channels nominally 0 to 1 and no
// alpha; whoever draws with it clamps each channel and uses alpha 1.
struct DesktopLyricsColour {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const DesktopLyricsColour&) const = default;
};

} // namespace larkspin
