/*
 * Draws a text-colour choice as a small disc of equal pie slices and serves it to QML as an image.
 * A request goes from the provider's id to a colour choice, then to its swatches, then to a
 * freshly painted picture; nothing is cached here. install has to run on an engine before its QML
 * can load these images.
 */
#include "ui/setup/TextColourSwatch.h"

#include "ui/setup/DesktopLyricsControlsPolicy.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace {

// NaN is caught first because clamp would let it through: comparisons with it are false. Alpha is
// fixed at 1.
QColor swatchQColor(const DesktopLyricsColour& colour)
{
    const auto channel = [](double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(channel(colour.red)), static_cast<float>(channel(colour.green)),
                            static_cast<float>(channel(colour.blue)), 1.0f);
}

} // namespace

QImage TextColourSwatch::image(DesktopLyricsTextColour colour, double devicePixelRatio)
{
    return image(DesktopLyricsControlsPolicy::swatches(colour), devicePixelRatio);
}

QImage TextColourSwatch::image(const QList<DesktopLyricsColour>& slices, double devicePixelRatio)
{
    // No screen draws at more than 16 pixels a point; a wild request must not
    // ask for a huge image.
    const double ratio = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? std::min(devicePixelRatio, 16.0) : 1;
    // A ratio of 1.5 gives 18 pixels and the top ratio of 16 gives 192. A tiny one such as 0.01
    // rounds to 0 and is raised to 1, since an empty image cannot be painted.
    const int pixels = std::max(1, static_cast<int>(std::lround(points * ratio)));
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that everything below is drawn in points whatever the
    // ratio.
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);

    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF oval(0.5, 0.5, points - 1, points - 1);
    QPainterPath clip;
    clip.addEllipse(oval);
    painter.setClipPath(clip);
    if (!slices.isEmpty()) {
        // Reaching past the disc, so the clip makes every slice's edge.
        const QRectF reach(points / 2 - points, points / 2 - points, 2 * points, 2 * points);
        const double span = 360.0 / static_cast<double>(slices.size());
        painter.setPen(Qt::NoPen);
        for (qsizetype k = 0; k < slices.size(); ++k) {
            painter.setBrush(swatchQColor(slices[k]));
            const double start = 90 + static_cast<double>(k) * span;
            // drawPie takes sixteenths of a degree. Three slices span 120 degrees each (1920) and
            // start at 90, 210 and 330 (1440, 3360 and 5280).
            painter.drawPie(reach, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
        }
    }
    // The rim is stroked along the clip's own edge, so leaving the clip on would cut away its
    // outer half.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 0.5));
    painter.drawEllipse(oval);
    return out;
}

std::optional<DesktopLyricsTextColour> TextColourSwatch::colourNamed(const QString& id)
{
    if (id == QLatin1String("cover"))
        return DesktopLyricsTextColour::cover;
    if (id == QLatin1String("vivid"))
        return DesktopLyricsTextColour::vivid;
    if (id == QLatin1String("white"))
        return DesktopLyricsTextColour::white;
    return std::nullopt;
}

void TextColourSwatch::install(QQmlEngine& engine)
{
    engine.addImageProvider(QString::fromLatin1(providerId), new TextColourSwatchProvider);
}

TextColourSwatchProvider::TextColourSwatchProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage TextColourSwatchProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const auto colour = TextColourSwatch::colourNamed(id);
    if (!colour)
        return {};
    // Only the width counts: 30 pixels give a ratio of 2.5, and no width gives 1. A request for
    // 400 comes back 192 wide because image caps the ratio.
    const double ratio = requestedSize.width() > 0 ? requestedSize.width() / TextColourSwatch::points : 1;
    QImage drawn = TextColourSwatch::image(*colour, ratio);
    if (size)
        *size = drawn.size();
    return drawn;
}

} // namespace larkspin
