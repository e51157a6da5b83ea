#pragma once

#include "desktoplyrics/DesktopLyricsCinema.h"
#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsLineLayer.h"

#include <optional>

// How one line's layers move: what the line shows now, springing it from
// there to a slot, and its pieces shown sung or still to come. Main thread.
namespace larkspin::DesktopLyricsLineMotion {

// What a line shows on screen now, to move it on from there.
struct Pose {
    double y = 0;
    double scale = 1;
    double lift = 0;
    double turn = 0; // radians about x
    double opacity = 1;
    double sharp = 1;
    double soft = 0;
};

struct MoveGeometry {
    DesktopLyricsStackShape shape;
    bool depthOn = false;
    double designScale = 1; // the stage's font size over the design size
};

Pose pose(const DesktopLyricsLineLayer& line, double now);

// Where a new song's line placed in `slot` rises in from: one gap lower,
// slightly smaller, unseen, with the depth of the slot below its own and
// the blur it shows now.
Pose risePose(const DesktopLyricsLineLayer& line, DesktopLyricsCinema::Slot slot, double gap,
              const MoveGeometry& geometry, double now);

// Springs the line from `from` to the slot whose model values are already
// set: staggered by the slot's distance, the depth a little later, every
// motion over a second after the advance at most.
void move(DesktopLyricsLineLayer& line, const Pose& from, DesktopLyricsCinema::Slot slot, double after, double now,
          const DesktopLyricsCinema::FrameRate& rate, const MoveGeometry& geometry);

// The line blurs as it fades: from what it shows (`shown` of it: container
// opacity, sharp and soft copies; no container opacity leaves the
// container alone) to its sharp copy gone and its soft copy whole.
struct Shown {
    std::optional<double> opacity;
    double sharp = 1;
    double soft = 0;
};
void blurOut(DesktopLyricsLineLayer& line, const Shown& shown, double begin, double seconds, TimingCurve curve,
             const DesktopLyricsCinema::FrameRate& rate);
// What the line shows at `now`, read from its layers.
Shown shownAt(const DesktopLyricsLineLayer& line, double now);

// The line comes into focus: its sharp copy from none and its soft copy
// away; with a rise, its container also fades in from nothing, rising that
// many points into place.
void sharpenIn(DesktopLyricsLineLayer& line, std::optional<double> rise, double begin, double seconds,
               TimingCurve curve, const DesktopLyricsCinema::FrameRate& rate);

// The line's own animations, and those of its pieces but the gradient's
// colour crossfade.
void stopAnimations(DesktopLyricsLineLayer& line);

// Every piece filled and lifted by pieceLift, or plain; a line not flowing
// gets the plain soft copy.
void showSung(DesktopLyricsLineLayer& line, double pieceLift);
void showUnsung(DesktopLyricsLineLayer& line, bool flow);

} // namespace larkspin::DesktopLyricsLineMotion
