#pragma once

#include "desktoplyrics/DesktopLyricsColour.h"

#include <QList>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <optional>

// The colour rules of the desktop lyrics: brightness, contrast, the swatches
// made from a cover colour, readable text colours and the average colour of a
// bitmap region. Pure and thread-safe; unless a rule says otherwise each
// clamps its colours first (a channel not >= 0, NaN included, is 0; above 1
// is 1).
namespace larkspin::DesktopLyricsCinema {

struct HSB {
    double hue = 0; // degrees, 0 <= hue < 360
    double saturation = 0;
    double brightness = 0;
};

double luma(const DesktopLyricsColour& colour);
double relativeLuminance(const DesktopLyricsColour& colour);
DesktopLyricsColour mix(const DesktopLyricsColour& a, const DesktopLyricsColour& b, double t);
HSB hsb(const DesktopLyricsColour& colour);
std::optional<DesktopLyricsColour> softSwatch(const DesktopLyricsColour& colour);
std::optional<DesktopLyricsColour> vividSwatch(const DesktopLyricsColour& colour);
DesktopLyricsColour readable(const DesktopLyricsColour& text, const DesktopLyricsColour& background);
DesktopLyricsColour readableInSteps(const DesktopLyricsColour& text, const DesktopLyricsColour& background);
std::optional<DesktopLyricsColour> mostSaturatedSwatch(const QList<DesktopLyricsColour>& colours,
                                                       double minimumBrightness);
// rgba: 8 bits a channel, premultiplied alpha last, rows top to bottom,
// 4 × width bytes a row; region in unit coordinates from the top left.
std::optional<DesktopLyricsColour> averageColour(const std::uint8_t* rgba, std::size_t byteCount, int width,
                                                 int height, const QRectF& region);

} // namespace larkspin::DesktopLyricsCinema
