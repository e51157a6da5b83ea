#pragma once

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsLineLayer.h"
#include "desktoplyrics/DesktopLyricsScene.h"

#include <QColor>

// The current line's fill: each piece's colour slides in from the left and
// the piece rises a little while it is sung, laid out as animations against
// the lyric clock so that it runs on its own until the clock is re-anchored;
// a still frame while the clock stands. Main thread.
namespace larkspin::DesktopLyricsCinemaFill {

// Replaces the fill and lift of every piece of `line` (the scene's current
// line); the plain text's own animations go on. pieceLift: how far a sung
// piece rises, in the line's points.
void apply(DesktopLyricsLineLayer& line, const DesktopLyricsScene& scene, const DesktopLyricsCinemaMotion::LyricClock& clock,
           double pieceLift, const QColor& fillColour, double now);

} // namespace larkspin::DesktopLyricsCinemaFill
