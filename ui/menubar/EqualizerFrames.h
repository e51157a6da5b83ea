#pragma once

#include <QImage>

#include <array>

// The status item's playing icon: 36 frames of five bars, drawn once.
namespace larkspin::EqualizerFrames {

inline constexpr int frameCount = 36;
inline constexpr int stillFrame = 9;
inline constexpr double frameIntervalSeconds = 0.08;
inline constexpr double imageWidth = 16;
inline constexpr double imageHeight = 14;

// Heights in points of bars 0…4 at frame `phase` (0…35).
std::array<double, 5> barHeights(int phase);
// Left edges of the five 2-point bars.
std::array<double, 5> barOffsets();

// Frame `phase` as a black template image at the given pixel scale; the
// images are built on first use and kept.
const QImage& frame(int phase, int scale = 2);

} // namespace larkspin::EqualizerFrames
