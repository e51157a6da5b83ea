#pragma once

#include "desktoplyrics/DesktopLyricsLineLayer.h"
#include "desktoplyrics/DesktopLyricsScene.h"
#include "desktoplyrics/LayerNode.h"

// How a whole stage comes and goes: its presence layer's fade, and with
// moving lines a rise or sink of a few points and the current line coming
// into focus or blurring away. Main thread.
namespace larkspin::DesktopLyricsCinemaPresence {

// The entrance of a first scene: in over 0.35 s (0.2 s when crossfading);
// flowing or one-line stages also rise 6 points (at the design scale) and
// bring `current` into focus. A covered scene stays unseen.
void enter(LayerNode& presence, DesktopLyricsLineLayer* current, const DesktopLyricsScene& scene, double designScale,
           double now);

// The leaving fade, 0.25 s from what shows; with motion the stage sinks 6
// points and `current` blurs. Its length, 0 when nothing shows.
double leave(LayerNode& presence, DesktopLyricsLineLayer* current, bool motion, double designScale, double now);

} // namespace larkspin::DesktopLyricsCinemaPresence
