/*
 * Decides which lyric line sits in which slot and writes the slot's look into the line's layers.
 * assignment picks the lines, the caller works out each slot's top, and place turns that top into
 * model values. settle wraps place: it clears the line's animations before and shows the line sung
 * or unsung after. textRect repeats the scale and perspective arithmetic of place without touching
 * a layer, so a change to one must be matched in the other. No state is kept between calls.
 */
#include "desktoplyrics/DesktopLyricsCinemaSlots.h"

#include "desktoplyrics/DesktopLyricsLineMotion.h"

#include <QtMath>

#include <cmath>

namespace larkspin::DesktopLyricsCinemaSlots {

using namespace DesktopLyricsCinemaMotion;
using DesktopLyricsCinema::Slot;

namespace {

// How much nearer the eye a line in depth looks.
double magnification(double zOffset) { return eyeDistance / (eyeDistance - zOffset); }

} // namespace

// At scale 2, 10.3 becomes 20.6 pixels, rounds to 21 and returns 10.5; at scale 0 it returns 10.
double snap(double scale, double value)
{
    return scale > 0 ? std::round(value * scale) / scale : std::round(value);
}

std::map<qint64, Slot> assignment(qint64 active, bool oneLine, qint64 count, DesktopLyricsStackShape shape)
{
    std::map<qint64, Slot> assigned;
    if (oneLine) {
        if (active >= 0 && active < count) {
            assigned.emplace(active, Slot{0});
        }
        return assigned;
    }
    for (const Slot slot : DesktopLyricsCinema::stackSlots(shape)) {
        const qint64 index = active + slot.distance;
        if (index >= 0 && index < count) {
            assigned.emplace(index, slot);
        }
    }
    return assigned;
}

// Writes model values only and adds or removes no animation, so one still running on the line
// would go on over them; settle stops those first.
void place(DesktopLyricsLineLayer& line, Slot slot, double top, const StageGeometry& stage)
{
    const DesktopLyricsLayout::Metrics& metrics = stage.metrics;
    const DesktopLyricsCinema::SlotStyle style = DesktopLyricsCinema::style(slot, stage.shape);
    const double height = metrics.stageFrame.height;
    double zOffset = 0;
    double angle = 0;
    if (stage.depthOn) {
        const DesktopLyricsCinema::DepthTier tier = DesktopLyricsCinema::depthTier(slot);
        zOffset = tier.zOffset;
        // Lines above and below tilt in opposite directions, and the current line stays flat.
        angle = slot.distance > 0 ? qDegreesToRadians(tier.tilt)
                                  : (slot.distance < 0 ? -qDegreesToRadians(tier.tilt) : 0.0);
    }
    const double lineTop = top + metrics.activeLineTop;
    const double padding = line.raster.padding;
    const double rasterHeight = line.raster.size.height();
    // The raster begins one scaled padding above the line's top. With scale 0.82, padding 10 and
    // height 60 it runs from 8.2 above to 41 below, and both ends must lie on the stage, give or
    // take half a point. The current line shows regardless.
    const bool visible = slot.distance == 0
                         || (lineTop - style.scale * padding >= -0.5
                             && lineTop + (rasterHeight - padding) * style.scale <= height + 0.5);
    double x = snap(stage.scale, metrics.textCentreX);
    // Tops are measured downward but layers are positioned with y upward, hence the subtraction
    // from the stage height.
    double y = snap(stage.scale, height - lineTop);
    // Maps blur 0 to 4 onto 0 to 1: 1.2 gives 0.3, so the sharp layer shows at 0.7 and the soft
    // one at 0.3. NaN is caught first because clamp would let it through.
    const double blur = std::isnan(style.blur) ? 0.0 : std::clamp(style.blur * 0.25, 0.0, 1.0);

    if (slot.distance == 0) {
        // The current line's edges land on device pixels as seen through the
        // perspective.
        const double m = stage.depthOn ? magnification(zOffset) : 1;
        // The correction below divides by m, so it is skipped unless m is positive.
        if (m > 0) {
            const QRectF bounds = line.container->bounds;
            const QPointF anchor = line.container->anchorPoint;
            const double cx = metrics.textCentreX;
            const double cy = height - (metrics.activeLineTop + metrics.lineHeight / 2);
            // Projects the left and bottom edges about the stage's centre, snaps them there and
            // divides the shift by m to return to layer units. With m 1.25 and scale 1, an edge
            // seen at 100.5 must move 0.5, so x grows by 0.4.
            const double left = (x - bounds.width() * anchor.x() - cx) * m + cx;
            const double bottom = (y - bounds.height() * anchor.y() - cy) * m + cy;
            x += (snap(stage.scale, left) - left) / m;
            y += (snap(stage.scale, bottom) - bottom) / m;
        }
    }
    LayerValues& model = line.container->model;
    model.positionX = x;
    model.positionY = y;
    // Reset first so that nothing from the line's former slot remains.
    model.transform = LayerTransform{};
    model.transform.translationZ = zOffset * metrics.scale;
    model.transform.rotationX = angle;
    model.transform.scale = style.scale;
    model.opacity = visible ? style.opacity : 0;
    line.sharp->model.opacity = float(1 - blur);
    line.soft->model.opacity = float(blur);
}

// The order matters: a running animation would cover the new values, and the sung or unsung look
// goes on a line already placed. Slot 0 gets neither look here. Without flow, lines above the
// current one are shown unsung too.
void settle(DesktopLyricsLineLayer& line, Slot slot, double top, bool flow, double pieceLift, const StageGeometry& stage)
{
    DesktopLyricsLineMotion::stopAnimations(line);
    place(line, slot, top, stage);
    if (flow && slot.distance < 0) {
        DesktopLyricsLineMotion::showSung(line, pieceLift);
    } else if (slot.distance != 0) {
        DesktopLyricsLineMotion::showUnsung(line, flow);
    }
}

QRectF textRect(const DesktopLyricsLineRaster& raster, Slot slot, double top, const StageGeometry& stage)
{
    const DesktopLyricsLayout::Metrics& metrics = stage.metrics;
    const double k = DesktopLyricsCinema::style(slot, stage.shape).scale;
    const QRectF& r = raster.textBounds;
    // The raster is centred on textCentreX and shrinks about that centre: 200 wide at scale 0.82,
    // its left edge lies 82 to the left, and the text's own offset is scaled alike.
    QRectF rect(metrics.textCentreX - raster.size.width() * k / 2 + r.left() * k,
                metrics.activeLineTop + top + (r.top() - raster.padding) * k, r.width() * k, r.height() * k);
    if (stage.depthOn) {
        const double m = magnification(DesktopLyricsCinema::depthTier(slot).zOffset);
        const QPointF centre(metrics.textCentreX, metrics.activeLineTop + metrics.lineHeight / 2);
        // Enlarges about the same centre that place projects from, here with y downward.
        rect = QRectF((rect.topLeft() - centre) * m + centre, rect.size() * m);
    }
    return rect;
}

} // namespace larkspin::DesktopLyricsCinemaSlots
