#pragma once

#include <QEasingCurve>
#include <QMatrix4x4>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace larkspin::LyricDepthPolicy {

// How one lyric row sits in depth, by its distance from the active line.
struct Depth {
    double scale = 1;
    double tilt = 0;     // degrees about the horizontal axis
    double lift = 0;     // points towards the viewer
    double blur = 0;     // radius in points
    double opacity = 1;
    double parallax = 0; // glide lag, as a share of 30 points

    friend bool operator==(const Depth&, const Depth&) = default;
};

// The camera that the lift and the tilt are seen from, in points.
inline constexpr double kCameraDistance = 500;
// Rows this far or farther from the active line never glide.
inline constexpr int kGlideReach = 9;

// `distance` is the row's index minus the active line's (negative above);
// none when no line is active.
Depth depth(std::optional<int> distance, bool reduceMotion);

// Whether the rows glide into a new active line: the last decision, kept by
// the list for its whole life.
struct GlideMemory {
    int line = -1;
    bool glidesIntoLine = false;

    friend bool operator==(const GlideMemory&, const GlideMemory&) = default;
};

// A step of 1 or 2 lines glides; a jump of 3 or more, the first line after
// none and the first layout do not; the same line again repeats its decision.
bool decideGlide(GlideMemory& memory, int active);

// Points of the row's glide lag: 4.5, 7.5 or 8.4 at distances 1, 2, 3+.
double parallaxPoints(std::optional<int> distance, bool reduceMotion);
// Seconds a row waits before it follows a new active line: 0.04 per line of
// distance, at most 0.12.
double staggerSeconds(std::optional<int> distance, bool reduceMotion);
bool rowGlides(bool glides, std::optional<int> distance, bool reduceMotion);

// How far a row's move to a new depth has come, 0 to 1 along `curve`, at
// `elapsedMs` into a move that waits `delayMs` (its stagger) and then runs for
// `durationMs`: exactly 1 from its end on (and for a move of no length), 0
// before and through the wait. One clock per row so drives all of its depth.
double travel(const QEasingCurve& curve, double elapsedMs, double delayMs, double durationMs);

// The depth a row shows `travel` of the way (travel) from `from` to `to`:
// `to` itself once it has arrived. The blur stands at `to`'s unless
// `blurMoves` (it is drawn only where shader effects run).
Depth between(const Depth& from, const Depth& to, double travel, bool blurMoves);

// How settled a row is at (scale, tilt, lift) against its resting depth: 1
// exactly at rest, 0 once it is 0.01 in scale, 0.5° or 1 point away.
double settledness(double scale, double tilt, double lift, const Depth& rest);

// The correction that puts a resting row's top-left corner on whole device
// pixels, faded by `settled` (settledness) so that a moving row is not snapped.
QPointF pixelSnap(double settled, const Depth& rest, QSizeF size, double displayScale);

// The row's projection about its centre: scaled, tilted, lifted and seen by a
// camera kCameraDistance away, flattened to a 2D projective transform (no
// depth output); a 2D affine when there is no tilt, the identity at 1.
QMatrix4x4 rowTransform(QSizeF size, double scale, double tilt, double lift, const Depth& rest,
                        double displayScale);

} // namespace larkspin::LyricDepthPolicy
