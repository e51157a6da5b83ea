/*
 * Holds the arithmetic of the lyric list's depth effect as functions without hidden state; the
 * glide memory is passed in by the caller. A row's distance from the active line picks a tier,
 * which gives its resting depth, lag and stagger. During a move, travel() turns time into
 * progress, between() blends the two depths, and rowTransform() projects the result, using
 * settledness() and pixelSnap() to align a row that has nearly come to rest.
 */
#include "ui/lyrics/LyricDepthPolicy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace larkspin::LyricDepthPolicy {

namespace {

// By absolute distance; 3 and more share the last row.
constexpr std::array<Depth, 4> kTiers{{
    {1.035, 0, 10, 0, 1.0, 0},
    {0.978, 4, 0, 0.7, 1.0, 0.15},
    {0.974, 6, 0, 1.0, 0.82, 0.25},
    {0.97, 7, 0, 1.3, 0.68, 0.28},
}};

const Depth& tier(int distance)
{
    // The sign is dropped and the index capped, so -5 and 3 read the same row.
    return kTiers[std::size_t(std::min(std::abs(distance), 3))];
}

double perspectiveScale(double scale, double lift)
{
    // The magnification of a flat row seen from the camera: scale 1.035 lifted by 10 gives 1.035 *
    // 500 / 490, about 1.056. The lift must stay below the camera distance.
    return scale * kCameraDistance / (kCameraDistance - lift);
}

} // namespace

Depth depth(std::optional<int> distance, bool reduceMotion)
{
    if (!distance) {
        // With no active line the rows lie flat and opaque under one blur.
        return {1, 0, 0, 0.7, 1, 0};
    }
    const Depth& row = tier(*distance);
    if (reduceMotion) {
        // Reduced motion drops the geometry and the lag but keeps blur and opacity, so the active
        // line still stands out.
        return {1, 0, 0, row.blur, row.opacity, 0};
    }
    Depth d = row;
    // The table holds tilts for rows above the active line; those below lean the other way, so
    // distance 1 gives -4 and -1 gives 4.
    d.tilt = *distance > 0 ? -row.tilt : row.tilt;
    return d;
}

bool decideGlide(GlideMemory& memory, int active)
{
    if (active == memory.line) {
        return memory.glidesIntoLine;
    }
    const bool glides = active >= 0 && memory.line >= 0 && std::abs(active - memory.line) < 3;
    memory = {active, glides};
    return glides;
}

double parallaxPoints(std::optional<int> distance, bool reduceMotion)
{
    return distance && !reduceMotion ? tier(*distance).parallax * 30 : 0;
}

double staggerSeconds(std::optional<int> distance, bool reduceMotion)
{
    return distance && !reduceMotion ? std::min(std::abs(*distance), 3) * 0.04 : 0;
}

bool rowGlides(bool glides, std::optional<int> distance, bool reduceMotion)
{
    return glides && !reduceMotion && distance && std::abs(*distance) < kGlideReach;
}

double travel(const QEasingCurve& curve, double elapsedMs, double delayMs, double durationMs)
{
    // The end is tested before the wait, so a move without length finishes at once whatever its
    // delay. The negated comparisons also send NaN times here, as finished.
    if (!(durationMs > 0) || !(elapsedMs < delayMs + durationMs)) {
        return 1;
    }
    if (!(elapsedMs > delayMs)) {
        return 0;
    }
    // With a delay of 80 and a duration of 400, 280 ms is progress 0.5 on the curve.
    return curve.valueForProgress((elapsedMs - delayMs) / durationMs);
}

Depth between(const Depth& from, const Depth& to, double travel, bool blurMoves)
{
    // Returning the target itself avoids rounding residue, so a row at rest compares equal to it.
    if (travel == 1) {
        return to;
    }
    // Progress is not clamped: a curve that overshoots carries the parts past the target and back.
    const auto along = [travel](double a, double b) { return a + (b - a) * travel; };
    // Starting from the target gives the result its parallax, which is not blended.
    Depth d = to;
    d.scale = along(from.scale, to.scale);
    d.tilt = along(from.tilt, to.tilt);
    d.lift = along(from.lift, to.lift);
    d.blur = blurMoves ? along(from.blur, to.blur) : to.blur;
    d.opacity = along(from.opacity, to.opacity);
    return d;
}

double settledness(double scale, double tilt, double lift, const Depth& rest)
{
    // The largest of the three deviations decides, each scaled so that 1 means fully unsettled.
    const double d = std::max({std::abs(scale - rest.scale) / 0.01, 2 * std::abs(tilt - rest.tilt),
                               std::abs(lift - rest.lift)});
    const double s = std::isnan(d) ? 0.0 : std::clamp(1 - d, 0.0, 1.0);
    // Smoothstep eases the fade at both ends: a lift 0.25 points off gives s = 0.75 and a result
    // of about 0.84. A NaN deviation counts as unsettled.
    return s * s * (3 - 2 * s);
}

QPointF pixelSnap(double settled, const Depth& rest, QSizeF size, double displayScale)
{
    if (!(settled > 0)) {
        return {};
    }
    const double rs = perspectiveScale(rest.scale, rest.lift);
    const auto axis = [&](double extent) {
        // How far the corner moves inwards when the row shrinks about its centre. At scale 0.97
        // without lift, an extent of 101 gives 1.515; on a display scale of 2 that rounds to 1.5,
        // a correction of -0.015.
        const double w = (1 - rs) * extent / 2;
        const double rounded = displayScale > 0 ? std::round(w * displayScale) / displayScale : w;
        return settled * (rounded - w);
    };
    return {axis(size.width()), axis(size.height())};
}

QMatrix4x4 rowTransform(QSizeF size, double scale, double tilt, double lift, const Depth& rest,
                        double displayScale)
{
    const QPointF c(size.width() / 2, size.height() / 2);
    const QPointF u = pixelSnap(settledness(scale, tilt, lift, rest), rest, size, displayScale);
    QMatrix4x4 m;
    // Without tilt, perspective is a plain magnification, so a 2D scale and shift suffice.
    if (std::abs(tilt) < 0.0001) {
        const double a = perspectiveScale(scale, lift);
        if (a == 1 && u.isNull()) {
            return m;
        }
        // Shifting by (1 - a) times the centre keeps the centre in place while the row scales
        // about the origin.
        m.translate(float((1 - a) * c.x() + u.x()), float((1 - a) * c.y() + u.y()));
        m.scale(float(a), float(a));
        return m;
    }
    // Column vectors: the last step is written first.
    QMatrix4x4 perspective;
    // This makes w = 1 - z / 500, so the later division by w enlarges what is nearer: a lift of 10
    // gives w = 0.98.
    perspective(3, 2) = float(-1 / kCameraDistance);
    m.translate(float(c.x() + u.x()), float(c.y() + u.y()));
    m *= perspective;
    m.translate(0, 0, float(lift));
    m.rotate(float(tilt), 1, 0, 0);
    m.scale(float(scale), float(scale));
    // Applied to a point first, this puts the row's centre at the origin, so scale and tilt act
    // about it; the outermost translation moves it back.
    m.translate(float(-c.x()), float(-c.y()));
    // Flattened: z neither feeds x, y and w nor comes out.
    for (int i = 0; i < 4; ++i) {
        m(2, i) = i == 2 ? 1 : 0;
        m(i, 2) = i == 2 ? 1 : 0;
    }
    return m;
}

} // namespace larkspin::LyricDepthPolicy
