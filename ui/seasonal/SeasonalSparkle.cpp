/*
 * Draws a star over a soft halo. The item's setters store a look and ask for a repaint; the item's
 * draw then passes that look to the static draw, which other decorations can call with a box of
 * their own.
 */
#include "ui/seasonal/SeasonalSparkle.h"

#include "ui/seasonal/SeasonalGlow.h"
#include "ui/seasonal/SeasonalPalette.h"

#include <QPainter>

#include <algorithm>

namespace larkspin {

SeasonalSparkle::SeasonalSparkle(QQuickItem* parent) : SeasonalDecoration(parent) {}

void SeasonalSparkle::setColor(const QColor& color)
{
    if (color_ == color) {
        return;
    }
    color_ = color;
    emit lookChanged();
    update();
}

void SeasonalSparkle::setTwinkle(double twinkle)
{
    if (twinkle_ == twinkle) {
        return;
    }
    twinkle_ = twinkle;
    emit lookChanged();
    update();
}

double SeasonalSparkle::intensity(double twinkle, double opacity)
{
    // Twinkle 0 still leaves 0.55 of the opacity, so a sparkle dims but does not vanish.
    return (0.55 + 0.45 * twinkle) * opacity;
}

QPainterPath SeasonalSparkle::starPath(QPointF c, double r)
{
    // Control points close to the centre make the arms thin and concave.
    const double k = 0.16 * r;
    QPainterPath star;
    star.moveTo(c.x(), c.y() - r);
    star.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    star.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    star.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    star.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    star.closeSubpath();
    return star;
}

void SeasonalSparkle::draw(QPainter& painter, const QRectF& box, const QColor& color, double opacity, double twinkle)
{
    if (!drawableSize(box.size())) {
        return;
    }
    const QPointF c = box.center();
    const double r = std::min(box.width(), box.height()) / 2;
    const double a = intensity(twinkle, opacity);
    SeasonalGlow::disc(painter, c, 0.9 * r, color, 0.55 * a);
    if (!(a > 0)) {
        return;
    }
    // Pen and brush are not restored afterwards, so a caller that needs its own must set them
    // again.
    painter.setPen(Qt::NoPen);
    painter.setBrush(SeasonalPalette::withAlpha(color, a));
    painter.drawPath(starPath(c, r));
}

void SeasonalSparkle::draw(QPainter& painter, QSizeF size, double)
{
    // Opacity is 1 here because the item's own opacity is the strength; the frame time is unused,
    // as this item wants no frames.
    draw(painter, QRectF(QPointF(0, 0), size), color_, 1.0, twinkle_);
}

} // namespace larkspin
