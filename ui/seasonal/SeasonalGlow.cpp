#include "ui/seasonal/SeasonalGlow.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace larkspin::SeasonalGlow {

namespace {

constexpr int spriteSide = 128;

const QImage& sprite(const QColor& color)
{
    // Main thread only, like every decoration.
    static QHash<QRgb, QImage> sprites;
    const QRgb key = color.rgb();
    auto found = sprites.find(key);
    if (found != sprites.end()) {
        return *found;
    }
    QImage image(spriteSide, spriteSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(spriteSide / 2.0, spriteSide / 2.0);
    QRadialGradient gradient(c, spriteSide / 2.0);
    QColor solid = color;
    solid.setAlphaF(1.0f);
    QColor mid = color;
    mid.setAlphaF(0.45f);
    QColor clear = color;
    clear.setAlphaF(0.0f);
    gradient.setColorAt(0.0, solid);
    gradient.setColorAt(0.4, mid);
    gradient.setColorAt(1.0, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(c, spriteSide / 2.0, spriteSide / 2.0);
    p.end();
    return *sprites.insert(key, image);
}

} // namespace

void disc(QPainter& painter, QPointF centre, double radius, const QColor& color, double alpha)
{
    if (!(radius > 0) || !(alpha > 0)) {
        return;
    }
    const double previous = painter.opacity();
    painter.setOpacity(previous * std::min(alpha, 1.0));
    painter.drawImage(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), sprite(color));
    painter.setOpacity(previous);
}

void around(QPainter& painter, const QPainterPath& shape, const QColor& color, double alpha, double radius)
{
    if (!(radius > 0) || !(alpha > 0)) {
        return;
    }
    constexpr int bands = 3;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (int band = bands; band >= 1; --band) {
        QColor c = color;
        c.setAlphaF(static_cast<float>(std::min(alpha, 1.0) / bands));
        QPen pen(c, 2.0 * radius * band / bands, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(shape);
    }
    painter.restore();
}

} // namespace larkspin::SeasonalGlow
