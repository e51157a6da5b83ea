/*
 * Caches rasterised pictures so that a still part of a decoration costs one image draw per frame.
 * A miss runs the caller's painting code on a transparent image; a hit never calls it, so the key
 * must name everything besides size and scale that changes the picture.
 */
#include "ui/seasonal/SeasonalPictures.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace larkspin::SeasonalPictures {

namespace {

constexpr int maxPictures = 48;
constexpr int maxSide = 4096;

} // namespace

void draw(QPainter& painter, const QRectF& box, const QString& key,
          const std::function<void(QPainter&, QSizeF)>& paint)
{
    const QTransform device = painter.deviceTransform();
    const double scale = std::max(std::hypot(device.m11(), device.m12()), 0.01);
    // Rounded up so that no edge is lost: a box 100.4 wide at scale 1.5 needs 151 pixels.
    const QSize pixels(static_cast<int>(std::ceil(box.width() * scale)),
                       static_cast<int>(std::ceil(box.height() * scale)));
    if (pixels.isEmpty() || pixels.width() > maxSide || pixels.height() > maxSide) {
        return;
    }
    static QHash<QString, QImage> pictures;
    const QString fullKey = key + QStringLiteral("|%1x%2@%3").arg(box.width()).arg(box.height()).arg(scale);
    auto found = pictures.find(fullKey);
    if (found == pictures.end()) {
        if (pictures.size() >= maxPictures) {
            pictures.clear();
        }
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        // Lets paint work in box units, and makes the image cover the box's size again when drawn.
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        paint(p, box.size());
        p.end();
        found = pictures.insert(fullKey, image);
    }
    painter.drawImage(box.topLeft(), *found);
}

} // namespace larkspin::SeasonalPictures
