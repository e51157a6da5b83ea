/*
 * Paints a ghost from one closed outline, used both for the glow and for the body laid over it.
 * shape() builds that outline in any rectangle, while draw() insets the item by the margin first,
 * so that the glow has room.
 */
#include "ui/seasonal/GhostFigure.h"

#include "ui/seasonal/SeasonalGlow.h"

#include <QPainter>

namespace larkspin {

GhostFigure::GhostFigure(QQuickItem* parent) : SeasonalDecoration(parent) {}

QPainterPath GhostFigure::shape(const QRectF& rect)
{
    const double x0 = rect.x();
    const double y0 = rect.y();
    const double w = rect.width();
    const double h = rect.height();
    const double hem = y0 + 0.92 * h;
    QPainterPath path;
    path.moveTo(x0, hem);
    path.lineTo(x0, y0 + 0.42 * h);
    // The upper half of the circle round (x0 + w/2, y0 + 0.42h), left over the top to the right.
    path.arcTo(QRectF(x0, y0 + 0.42 * h - w / 2, w, w), 180, -180);
    path.lineTo(x0 + w, hem);
    // The hem, right to left: down, up, down.
    const double third = w / 3;
    // A curve reaches only halfway to its control, so the hem swings between 0.98 h and 0.85 h
    // although two controls lie below the rectangle.
    const double controls[3] = {y0 + 1.04 * h, y0 + 0.78 * h, y0 + 1.04 * h};
    for (int i = 0; i < 3; ++i) {
        const double from = x0 + w - i * third;
        path.quadTo(from - third / 2, controls[i], from - third, hem);
    }
    path.closeSubpath();
    return path;
}

void GhostFigure::draw(QPainter& painter, QSizeF size, double)
{
    const QRectF frame = QRectF(QPointF(0, 0), size).adjusted(marginPoints, marginPoints, -marginPoints, -marginPoints);
    // Tests the inset frame, since an item up to 14 wide or high leaves nothing inside the
    // margins.
    if (!drawableSize(frame.size())) {
        return;
    }
    const QPainterPath outline = shape(frame);
    SeasonalGlow::around(painter, outline, QColor::fromRgbF(0.75f, 0.65f, 1.0f), 0.85, 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.93f, 0.9f, 1.0f, 0.92f));
    painter.drawPath(outline);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.8f));
    const double eye = 0.16 * frame.width();
    // Left edges; with eyes 0.16 wide they span 0.28 to 0.44 and 0.56 to 0.72, even about the
    // middle.
    for (const double left : {0.28, 0.56}) {
        painter.drawEllipse(QRectF(frame.x() + left * frame.width(), frame.y() + 0.34 * frame.height(), eye, eye));
    }
}

} // namespace larkspin
