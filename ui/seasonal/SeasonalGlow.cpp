/*
 * Paints glows, dots and outline lights for the decorations with a plain QPainter. Discs and dots
 * share one path: a small picture is fetched from a cache, or rasterised on a miss, and then
 * scaled into place at the wanted strength. The light around a shape skips the cache and strokes
 * the outline directly, since it depends on the path. The alpha inside a passed colour has no
 * effect; strength comes from the separate alpha argument.
 */
#include "ui/seasonal/SeasonalGlow.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace larkspin::SeasonalGlow {

namespace {

enum class Sprite { glow, dot };

// One sprite per kind and colour, made on first use; main thread only, like
// every decoration.
const QImage& sprite(Sprite kind, const QColor& color, int side)
{
    static QHash<QPair<int, QRgb>, QImage> sprites;
    // Side and kind share one integer: a dot of side 16 gives 1 + 4 × 16 = 65. rgb() drops the
    // colour's alpha, so shades differing only in opacity share a sprite.
    const auto key = qMakePair(static_cast<int>(kind) + 4 * side, color.rgb());
    auto found = sprites.find(key);
    if (found != sprites.end()) {
        return *found;
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    QColor solid = color;
    solid.setAlphaF(1.0f);
    if (kind == Sprite::glow) {
        const QPointF c(side / 2.0, side / 2.0);
        QRadialGradient gradient(c, side / 2.0);
        QColor mid = color;
        mid.setAlphaF(0.45f);
        QColor clear = color;
        clear.setAlphaF(0.0f);
        gradient.setColorAt(0.0, solid);
        gradient.setColorAt(0.4, mid);
        gradient.setColorAt(1.0, clear);
        p.setBrush(gradient);
        p.drawEllipse(c, side / 2.0, side / 2.0);
    } else {
        p.setBrush(solid);
        // Half a pixel is left free on each side so that the antialiased edge is not cut off.
        p.drawEllipse(QRectF(0.5, 0.5, side - 1, side - 1));
    }
    p.end();
    return *sprites.insert(key, image);
}

// Draws a sprite into rect at alpha on top of the painter's opacity.
void blit(QPainter& painter, const QRectF& rect, const QImage& image, double alpha)
{
    const double previous = painter.opacity();
    painter.setOpacity(previous * std::min(alpha, 1.0));
    painter.drawImage(rect, image);
    painter.setOpacity(previous);
}

} // namespace

void disc(QPainter& painter, QPointF centre, double radius, const QColor& color, double alpha)
{
    if (!(radius > 0) || !(alpha > 0)) {
        return;
    }
    blit(painter, QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
         sprite(Sprite::glow, color, 128), alpha);
}

void dot(QPainter& painter, const QRectF& rect, const QColor& color, double alpha)
{
    if (!(rect.width() > 0) || !(rect.height() > 0) || !(alpha > 0)) {
        return;
    }
    // A sprite not much larger than the dot on screen: scaled down from a
    // large one, a small dot would sample only its solid middle and show square.
    const QTransform device = painter.deviceTransform();
    // Length of one horizontal unit in device pixels, which stays right under rotation.
    const double pixels = std::max(rect.width(), rect.height()) * std::hypot(device.m11(), device.m12());
    int side = 8;
    // A dot 10 pixels wide asks for 20, so side goes 8, 16, 32; it stops at 64 for larger dots.
    while (side < 64 && side < 2 * pixels) {
        side *= 2;
    }
    blit(painter, rect, sprite(Sprite::dot, color, side), alpha);
}

void around(QPainter& painter, const QPainterPath& shape, const QColor& color, double alpha, double radius)
{
    if (!(radius > 0) || !(alpha > 0)) {
        return;
    }
    constexpr int bands = 3;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // Widest first: with radius 6 the pens are 12, 8 and 4 wide, reaching 6, 4 and 2 beyond the
    // outline. Near the outline all three overlap, so the light is strongest there.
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
