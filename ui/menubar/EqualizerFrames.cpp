/*
 * Computes and draws the looping equalizer animation and caches its images per pixel scale.
 * frame() draws the whole loop when a scale is first asked for and then hands out references into
 * the cache; draw() takes its geometry from barHeights() and barOffsets(). The cache is static and
 * has no lock, so calls to frame() must not overlap.
 */
#include "ui/menubar/EqualizerFrames.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <vector>

namespace larkspin::EqualizerFrames {

namespace {

// base scales the height; each Mul is a number of turns per loop and each Add a starting offset in
// turns. Keep the Mul values whole, or the step from frame 35 back to frame 0 jumps.
struct Bar {
    double base;
    double aMul, aAdd, bMul, bAdd;
};

constexpr std::array<Bar, 5> bars{{
    {7.5, 2, 0.1, 5, 0.17},
    {10.5, 3, 0.62, 7, 1.054},
    {12, 2, 0.31, 6, 0.527},
    {10.5, 4, 0.83, 5, 1.411},
    {7.5, 3, 0.47, 8, 0.799},
}};

QImage draw(int phase, int scale)
{
    QImage image(int(imageWidth * scale), int(imageHeight * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const auto heights = barHeights(phase);
    const auto offsets = barOffsets();
    for (size_t i = 0; i < heights.size(); ++i) {
        // Image y grows downwards; bars are centred vertically either way.
        const QRectF rect(offsets[i], imageHeight / 2 - heights[i] / 2, barWidth, heights[i]);
        painter.drawRoundedRect(rect, barWidth / 2, barWidth / 2);
    }
    return image;
}

} // namespace

std::array<double, 5> barHeights(int phase)
{
    // The remainder keeps its sign in C++, so the second addition is what turns phase -1 into
    // frame 35.
    const double d = double(((phase % frameCount) + frameCount) % frameCount) / frameCount;
    std::array<double, 5> out{};
    for (size_t i = 0; i < bars.size(); ++i) {
        const Bar& b = bars[i];
        const double a = b.aMul * d + b.aAdd;
        const double bb = b.bMul * d + b.bAdd;
        // The weights add up to 1, so wave stays within 0 to 1. The bar with base 12 thus ranges
        // between 2 + 12 * 0.2 = 4.4 and 2 + 12 = 14, the tallestBar limit.
        const double wave = (1 + 0.65 * std::sin(2 * M_PI * a) + 0.35 * std::sin(2 * M_PI * bb)) / 2;
        out[i] = (tallestBar - 12) + b.base * (0.2 + 0.8 * wave);
    }
    return out;
}

std::array<double, 5> barOffsets()
{
    std::array<double, 5> out{};
    for (size_t i = 0; i < out.size(); ++i) {
        // The bars and gaps take 14 of 16 points, so the left edges are 1, 4, 7, 10 and 13.
        out[i] = (imageWidth - (4 * (barWidth + 1) + barWidth)) / 2 + (barWidth + 1) * double(i);
    }
    return out;
}

const QImage& frame(int phase, int scale)
{
    static std::map<int, std::vector<QImage>> cache;
    auto& frames = cache[scale];
    if (frames.empty()) {
        frames.reserve(frameCount);
        for (int p = 0; p < frameCount; ++p) {
            frames.push_back(draw(p, scale));
        }
    }
    return frames[size_t(((phase % frameCount) + frameCount) % frameCount)];
}

} // namespace larkspin::EqualizerFrames
