/*
 * Paints a laid-out line into an image and cuts from such an image the strip that fades out at the
 * wipe's edge. Both work on premultiplied pixels, which lets the fade scale every channel alike.
 */
#include "ui/lyrics/LyricWipeRaster.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace larkspin::LyricWipeRaster {

QImage drawCopy(const QTextLayout& layout, QSize pixels, double ratio, double opacity)
{
    // At least one pixel each way, because a painter cannot open an empty image.
    QImage image(pixels.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that the layout's coordinates in points are scaled to
    // device pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QColor white(Qt::white);
    white.setAlphaF(float(std::clamp(std::isnan(opacity) ? 0.0 : opacity, 0.0, 1.0)));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(white);
    layout.draw(&painter, QPointF());
    return image;
}

QImage edgeStrip(const QImage& bright, const LyricWipePolicy::Edge& edge)
{
    // The edge is held to the image, as its columns come from the item's width and not from this
    // picture.
    const int from = std::clamp(edge.opaqueEnd, 0, bright.width());
    const int to = std::clamp(edge.clearFrom, from, bright.width());
    if (to == from || bright.isNull()) {
        return {};
    }
    // A separate copy, so the fade leaves the bright picture intact for the strips of later
    // frames.
    QImage strip = bright.copy(from, 0, to - from, bright.height());
    for (int x = 0; x < strip.width(); ++x) {
        // The strip starts at column `from` of the line, so its own x is shifted back before the
        // share is looked up.
        const auto share = unsigned(std::lround(LyricWipePolicy::edgeShare(edge, from + x) * 255));
        for (int y = 0; y < strip.height(); ++y) {
            auto* pixel = reinterpret_cast<QRgb*>(strip.scanLine(y)) + x;
            const QRgb p = *pixel;
            // Integer scaling with rounding: channel 200 at share 128 gives (25600 + 127) / 255 =
            // 100. Alpha is scaled too, which keeps the colours premultiplied.
            const auto fade = [share](unsigned channel) { return (channel * share + 127) / 255; };
            *pixel = qRgba(int(fade(unsigned(qRed(p)))), int(fade(unsigned(qGreen(p)))), int(fade(unsigned(qBlue(p)))),
                           int(fade(unsigned(qAlpha(p)))));
        }
    }
    return strip;
}

} // namespace larkspin::LyricWipeRaster
