#pragma once

#include <QImage>

#include <array>

// The status item's playing icon: 36 frames of five bars, drawn once. A
// tray fits its icon into a square slot of 16 to 32 pixels, so the frames
// are square and their bars reach nearly from top to bottom, as the still
// note does; at the default scale they have the note's 64 pixels.
namespace larkspin::EqualizerFrames {

inline constexpr int frameCount = 36;
inline constexpr int stillFrame = 9;
inline constexpr double frameIntervalSeconds = 0.08;
inline constexpr double imageWidth = 16;
inline constexpr double imageHeight = 16;
inline constexpr double barWidth = 2;
// The tallest a bar grows: a point of the image is left above and below for
// the rim a tray icon is drawn with.
inline constexpr double tallestBar = 14;

// Heights in points of bars 0…4 at frame `phase` (0…35).
std::array<double, 5> barHeights(int phase);
// Left edges of the five bars, a point apart.
std::array<double, 5> barOffsets();

// Frame `phase` as a black template image at the given pixel scale; the
// images are built on first use and kept.
const QImage& frame(int phase, int scale = 4);

} // namespace larkspin::EqualizerFrames
