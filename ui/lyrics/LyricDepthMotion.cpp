/*
 * Moves one lyric row between two depths and works out what to draw of it. Each input that affects
 * depth (clock, size, display scale, blur mode, a new target) ends in follow(), which recomputes
 * the shown depth, the matrices and the opacity together. The glide is a separate, simpler path
 * through followGlide(). Until place() has been called follow() does nothing and moveTo() refuses.
 */
#include "ui/lyrics/LyricDepthMotion.h"

#include "motion/FramePolicy.h"
#include "ui/lyrics/LyricDepth.h"

#include <algorithm>

namespace larkspin {

LyricDepthMotion::LyricDepthMotion(QQuickItem* parent) : QQuickItem(parent) {}

void LyricDepthMotion::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The projection depends on the size alone, so a row that merely changes position needs no new
    // matrix.
    if (newGeometry.size() != oldGeometry.size()) {
        follow();
    }
}

void LyricDepthMotion::setDisplayScale(double displayScale)
{
    if (displayScale_ == displayScale) {
        return;
    }
    displayScale_ = displayScale;
    emit displayScaleChanged();
    // Pixel snapping in the matrix and the step of the glide both depend on the display scale.
    follow();
    followGlide();
}

void LyricDepthMotion::setBlurMoves(bool blurMoves)
{
    if (blurMoves_ == blurMoves) {
        return;
    }
    blurMoves_ = blurMoves;
    emit blurMovesChanged();
    follow();
}

void LyricDepthMotion::setClock(double clock)
{
    if (clock_ == clock) {
        return;
    }
    clock_ = clock;
    emit clockChanged();
    follow();
}

void LyricDepthMotion::place(const QVariantMap& depth)
{
    placed_ = true;
    from_ = to_ = LyricDepth::fromMap(depth);
    // A duration of 0 makes travel() answer 1, so follow() finds the row at rest and draws it
    // exactly, cutting off any move under way.
    clock_ = 0;
    delayMs_ = 0;
    durationMs_ = 0;
    follow();
}

bool LyricDepthMotion::moveTo(const QVariantMap& depth, int delayMs, int durationMs, const QEasingCurve& curve)
{
    const LyricDepthPolicy::Depth to = LyricDepth::fromMap(depth);
    // The glide lag is no part of the move.
    const bool bound = to.scale == to_.scale && to.tilt == to_.tilt && to.lift == to_.lift && to.blur == to_.blur
                       && to.opacity == to_.opacity;
    if (!placed_ || bound) {
        return false;
    }
    // Starting from what is shown lets an interrupted move turn without a jump. It has to be read
    // before follow() overwrites it.
    from_ = shown_;
    delayMs_ = delayMs;
    durationMs_ = durationMs;
    curve_ = curve;
    to_ = to;
    // The signal comes after the new ends and timing are stored, so a handler that reads or sets
    // the clock works on the new move.
    if (clock_ != 0) {
        clock_ = 0;
        emit clockChanged();
    }
    follow();
    return true;
}

void LyricDepthMotion::follow()
{
    if (!placed_) {
        return;
    }
    // The old state is kept so that each signal below goes out only on a real change.
    const bool wasAtRest = atRest();
    const LyricDepthPolicy::Depth wasShown = shown_;
    travel_ = LyricDepthPolicy::travel(curve_, clock_, delayMs_, durationMs_);
    shown_ = LyricDepthPolicy::between(from_, to_, travel_, blurMoves_);

    const QSizeF size(width(), height());
    // The target serves as the resting depth, so pixel snapping fades in as the row nears its end.
    const QMatrix4x4 live =
        LyricDepthPolicy::rowTransform(size, shown_.scale, shown_.tilt, shown_.lift, to_, displayScale_);
    const bool liveMoved = live != live_;
    live_ = live;
    // At rest exactly where it rests; on the way, only once it shows.
    const bool drawNew = atRest() || FramePolicy::visiblyMoved(drawn_, live_, size, displayScale_);
    const bool drawnMoved = drawNew && drawn_ != live_;
    if (drawNew) {
        drawn_ = live_;
    }
    const double opacity = FramePolicy::stepped(shown_.opacity, to_.opacity, FramePolicy::opacityLevel);
    const bool opacityMoved = opacity != drawnOpacity_;
    drawnOpacity_ = opacity;

    // Signals wait until the members are all written; a handler on any of them then reads values
    // of one and the same frame.
    if (!(shown_ == wasShown)) {
        emit shownChanged();
    }
    if (atRest() != wasAtRest) {
        emit atRestChanged();
    }
    if (liveMoved) {
        emit liveMatrixChanged();
    }
    if (drawnMoved) {
        emit drawnMatrixChanged();
    }
    if (opacityMoved) {
        emit drawnOpacityChanged();
    }
}

void LyricDepthMotion::setParallax(double parallax)
{
    if (parallax_ == parallax) {
        return;
    }
    parallax_ = parallax;
    // The lag is derived from the parallax, so one signal announces both.
    emit glideChanged();
    followGlide();
}

void LyricDepthMotion::setLeadLeg(double leg)
{
    if (leadLeg_ == leg) {
        return;
    }
    leadLeg_ = leg;
    emit leadLegChanged();
    // The leg has its own signal, but glideShift is computed from it and must be announced too.
    emit glideChanged();
    followGlide();
}

void LyricDepthMotion::setLagLeg(double leg)
{
    if (lagLeg_ == leg) {
        return;
    }
    lagLeg_ = leg;
    emit lagLegChanged();
    emit glideChanged();
    followGlide();
}

void LyricDepthMotion::followGlide()
{
    // The lag is parallax times the difference of the legs: 7.5 points with legs at 1 and 0.4
    // gives 4.5, and equal legs give none. At a display scale of 2 the step is half a point; the
    // floor of 0.01 prevents a division by zero.
    const double glide = FramePolicy::stepped(glideShift(), 0, 1 / std::max(0.01, displayScale_));
    if (glide == drawnGlide_) {
        return;
    }
    drawnGlide_ = glide;
    emit drawnGlideChanged();
}

} // namespace larkspin
