// Where the cinema renderer's lines go: which line takes which slot, how far
// each slot lies below the current line, how a line is set in its slot, and
// the text rectangle the controller measures coverage with.
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"

#include <QtMath>

#include <cmath>

namespace larkspin {

using namespace DesktopLyricsCinemaMotion;
using DesktopLyricsCinema::Slot;

namespace {

// How much nearer the eye a line in depth looks.
double magnification(double zOffset) { return eyeDistance / (eyeDistance - zOffset); }

} // namespace

DesktopLyricsStackShape DesktopLyricsCinemaRenderer::shape() const
{
    if (!metrics_) {
        return {};
    }
    return {metrics_->currentLine, metrics_->lineCount};
}

DesktopLyricsCinemaRenderer::Presentation DesktopLyricsCinemaRenderer::presentationOf(
    const DesktopLyricsScene& scene) const
{
    const Movement movement = scene.movement.kind();
    const bool oneLine = movement == Movement::focus
                         || (movement == Movement::crossfade && scene.layout == DesktopLyricsMovement::focus);
    return oneLine ? Presentation::oneLine : Presentation::stacked;
}

double DesktopLyricsCinemaRenderer::snap(double value) const
{
    return scale_ > 0 ? std::round(value * scale_) / scale_ : std::round(value);
}

double DesktopLyricsCinemaRenderer::lift() const
{
    const double size = metrics_ ? metrics_->fontSize : 46;
    return snap(0.06 * size * (depthOn_ ? depthFactor : 1));
}

DesktopLyricsCinemaRenderer::Assignment DesktopLyricsCinemaRenderer::assignment(
    qint64 active, Presentation presentation, std::optional<qint64> lineCount) const
{
    Assignment assigned;
    if (!lineCount && !scene_) {
        return assigned;
    }
    const qint64 count = lineCount.value_or(scene_ ? scene_->lines.size() : 0);
    if (presentation == Presentation::oneLine) {
        if (active >= 0 && active < count) {
            assigned.emplace(active, Slot{0});
        }
        return assigned;
    }
    for (const Slot slot : DesktopLyricsCinema::stackSlots(shape())) {
        const qint64 index = active + slot.distance;
        if (index >= 0 && index < count) {
            assigned.emplace(index, slot);
        }
    }
    return assigned;
}

QMap<Slot, double> DesktopLyricsCinemaRenderer::slotTops(const Assignment& assigned) const
{
    if (!metrics_) {
        return {};
    }
    QMap<Slot, int> extraRows;
    for (const auto& [index, slot] : assigned) {
        const auto found = lines_.find(index);
        extraRows[slot] = found == lines_.end() ? 0 : std::max<int>(0, int(found->second->raster.rows.size()) - 1);
    }
    return DesktopLyricsCinema::slotTops(shape(), extraRows, metrics_->lineHeight, metrics_->gapToNext,
                                         metrics_->gapAfterNext, metrics_->gapToPrevious);
}

void DesktopLyricsCinemaRenderer::place(DesktopLyricsLineLayer& line, Slot slot, double top)
{
    if (!metrics_) {
        return;
    }
    const DesktopLyricsCinema::SlotStyle style = DesktopLyricsCinema::style(slot, shape());
    const double height = metrics_->stageFrame.height;
    double zOffset = 0;
    double angle = 0;
    if (depthOn_) {
        const DesktopLyricsCinema::DepthTier tier = DesktopLyricsCinema::depthTier(slot);
        zOffset = tier.zOffset;
        angle = slot.distance > 0 ? qDegreesToRadians(tier.tilt)
                                  : (slot.distance < 0 ? -qDegreesToRadians(tier.tilt) : 0.0);
    }
    const double lineTop = top + metrics_->activeLineTop;
    const double padding = line.raster.padding;
    const double rasterHeight = line.raster.size.height();
    const bool visible = slot.distance == 0
                         || (lineTop - style.scale * padding >= -0.5
                             && lineTop + (rasterHeight - padding) * style.scale <= height + 0.5);
    double x = snap(metrics_->textCentreX);
    double y = snap(height - lineTop);
    const double blur = std::isnan(style.blur) ? 0.0 : std::clamp(style.blur * 0.25, 0.0, 1.0);

    if (slot.distance == 0) {
        // The current line's edges land on device pixels as seen through the
        // perspective.
        const double m = depthOn_ ? magnification(zOffset) : 1;
        if (m > 0) {
            const QRectF bounds = line.container->bounds;
            const QPointF anchor = line.container->anchorPoint;
            const double cx = metrics_->textCentreX;
            const double cy = height - (metrics_->activeLineTop + metrics_->lineHeight / 2);
            const double left = (x - bounds.width() * anchor.x() - cx) * m + cx;
            const double bottom = (y - bounds.height() * anchor.y() - cy) * m + cy;
            x += (snap(left) - left) / m;
            y += (snap(bottom) - bottom) / m;
        }
    }
    LayerValues& model = line.container->model;
    model.positionX = x;
    model.positionY = y;
    model.transform = LayerTransform{};
    model.transform.translationZ = zOffset * metrics_->scale;
    model.transform.rotationX = angle;
    model.transform.scale = style.scale;
    model.opacity = visible ? style.opacity : 0;
    line.sharp->model.opacity = float(1 - blur);
    line.soft->model.opacity = float(blur);
}

std::optional<QRectF> DesktopLyricsCinemaRenderer::textBounds() const
{
    if (!hasContent_ || !metrics_ || !scene_) {
        return std::nullopt;
    }
    const Assignment assigned = assignment(shownIndex_, presentationOf(*scene_), std::nullopt);
    const QMap<Slot, double> tops = slotTops(assigned);
    std::optional<std::pair<qint64, Slot>> chosen;
    for (const int distance : {0, 1}) {
        for (const auto& [index, slot] : assigned) {
            if (slot.distance == distance) {
                chosen = std::pair(index, slot);
                break;
            }
        }
        if (chosen) {
            break;
        }
    }
    if (!chosen) {
        return std::nullopt;
    }
    const auto found = lines_.find(chosen->first);
    if (found == lines_.end() || !tops.contains(chosen->second)) {
        return std::nullopt;
    }
    const DesktopLyricsLineRaster& raster = found->second->raster;
    const double k = DesktopLyricsCinema::style(chosen->second, shape()).scale;
    const double top = tops.value(chosen->second);
    const QRectF& r = raster.textBounds;
    QRectF rect(metrics_->textCentreX - raster.size.width() * k / 2 + r.left() * k,
                metrics_->activeLineTop + top + (r.top() - raster.padding) * k, r.width() * k, r.height() * k);
    if (depthOn_) {
        const double m = magnification(DesktopLyricsCinema::depthTier(chosen->second).zOffset);
        const QPointF centre(metrics_->textCentreX, metrics_->activeLineTop + metrics_->lineHeight / 2);
        rect = QRectF((rect.topLeft() - centre) * m + centre, rect.size() * m);
    }
    return rect;
}

} // namespace larkspin
