#pragma once

#include <QColor>
#include <QImage>
#include <QRgb>

#include <optional>
#include <vector>

namespace larkspin {

// One colour of a cover's thumbnail with its premultiplication undone; each
// part nominally 0 to 1, not clamped (rounding can push a part a little over 1).
struct ColorSample {
    double red = 0;
    double green = 0;
    double blue = 0;
};

} // namespace larkspin

// What a cover's colours say: its area average, an accent colour vivid and
// bright enough to tint with, its average luminance and a 24 x 24 thumbnail's
// colours. Every reading is taken on the image's bytes in premultiplied
// RGBA8888 with no colour matching. Pure functions on images; a null image
// yields none from each.
namespace larkspin::AccentColorPolicy {

// Thumbnail side of the samples: at most 576 of them.
inline constexpr int sampleSide = 24;

// The mean of the premultiplied bytes per channel, rounded, as a
// premultiplied colour.
std::optional<QRgb> areaAverage(const QImage& image);
// None when the average's alpha is 0.01 or less. Otherwise the average's
// bytes as they are (not divided by alpha), opaque, with saturation raised to
// at least 0.35 and brightness to at least 0.52 (an achromatic colour takes
// hue 0: black turns a dull red).
std::optional<QColor> accentColor(const QImage& image);
// (0.2126 R + 0.7152 G + 0.0722 B) / 255 of the average's bytes; no
// transparency test.
std::optional<double> averageLuminance(const QImage& image);
// The image scaled smoothly to 24 x 24, top row first, left to right; pixels
// of alpha 0.5 or less skipped. None when no pixel is kept.
std::optional<std::vector<ColorSample>> samples(const QImage& image);

} // namespace larkspin::AccentColorPolicy
