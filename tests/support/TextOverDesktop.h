#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace larkspin::test {

// How each visible text of a window reads when the window lies over a busy
// desktop. With every text made transparent, which leaves exactly what lies
// behind each glyph, the window is grabbed over a striped picture laid under
// its content and over the picture's negative, so at every point both black
// and white lie behind the window; and over a plain desktop in the dark grey
// the window's own colours are meant for.
struct TextOverDesktop {
    QString text;
    // The lowest WCAG contrast ratio of the text's colour against the
    // background behind it, over either striped picture.
    double worstContrast = 21;
    // The same over the plain dark desktop: what the window's own colours give.
    double ownContrast = 21;
    // The most a channel of that background differs between the two images
    // (0: nothing behind the window shows through).
    int showThrough = 0;
};

namespace textoverdesktop {

inline double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double luminance(double r, double g, double b)
{
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

inline double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The desktop behind the window: black and white stripes, four pixels wide,
// white first unless negative; or a plain colour when one is given.
class Desktop final : public QQuickPaintedItem {
public:
    using QQuickPaintedItem::QQuickPaintedItem;
    bool negative = false;
    QColor plain;
    void paint(QPainter* painter) override
    {
        if (plain.isValid()) {
            painter->fillRect(boundingRect(), plain);
            return;
        }
        painter->fillRect(boundingRect(), negative ? Qt::white : Qt::black);
        for (int x = 0; x < width(); x += 8) {
            painter->fillRect(QRectF(x, 0, 4, height()), negative ? Qt::black : Qt::white);
        }
    }
};

// The contrast of a text of `colour` at `alpha` over `ground`.
inline double textContrast(const QColor& colour, double alpha, const std::array<double, 3>& ground)
{
    const double text[3] = {colour.redF() * alpha + ground[0] * (1 - alpha),
                            colour.greenF() * alpha + ground[1] * (1 - alpha),
                            colour.blueF() * alpha + ground[2] * (1 - alpha)};
    return contrast(luminance(text[0], text[1], text[2]), luminance(ground[0], ground[1], ground[2]));
}

inline std::array<double, 3> rgb(const QColor& c)
{
    return {c.redF(), c.greenF(), c.blueF()};
}

inline bool isText(const QQuickItem* item)
{
    const char* name = item->metaObject()->className();
    return qstrcmp(name, "QQuickText") == 0 || qstrcmp(name, "QQuickTextInput") == 0
        || qstrcmp(name, "QQuickTextEdit") == 0;
}

inline double sceneOpacity(const QQuickItem* item)
{
    double opacity = 1;
    for (; item; item = item->parentItem()) {
        opacity *= item->opacity();
    }
    return opacity;
}

} // namespace textoverdesktop

inline std::vector<TextOverDesktop> textOverDesktop(QQuickWindow& window)
{
    using namespace textoverdesktop;
    // A view may recycle its rows while the window is grabbed; a row gone
    // by then is neither restored nor read.
    struct Shown {
        QPointer<QQuickItem> item;
        QString text;
        QColor colour;
        QRect area;
        double opacity;
    };
    std::vector<Shown> shown;
    const QRect bounds(QPoint(0, 0), window.size());
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() <= 0) {
            return;
        }
        if (isText(item)) {
            const QString text = item->property("text").toString().trimmed();
            const QRect area = item->mapRectToScene(item->boundingRect()).toAlignedRect() & bounds;
            const double opacity = sceneOpacity(item);
            if (!text.isEmpty() && !area.isEmpty() && opacity > 0.01) {
                shown.push_back({item, text, item->property("color").value<QColor>(), area, opacity});
            }
        }
        for (QQuickItem* child : item->childItems()) {
            walk(child);
        }
    };
    walk(window.contentItem());

    std::vector<qreal> opacities;
    for (const Shown& s : shown) {
        opacities.push_back(s.item->opacity());
        s.item->setOpacity(0);
    }
    Desktop desktop(window.contentItem());
    desktop.setZ(-1);
    desktop.setSize(window.contentItem()->size());
    auto grab = [&](bool negative, const QColor& plain) {
        desktop.negative = negative;
        desktop.plain = plain;
        desktop.update();
        QCoreApplication::processEvents();
        return window.grabWindow().convertToFormat(QImage::Format_RGB32);
    };
    const QImage behind = grab(false, {});
    const QImage behindNegative = grab(true, {});
    const QImage behindPlain = grab(false, QColor::fromRgbF(0.11f, 0.11f, 0.12f));
    desktop.setParentItem(nullptr);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].item) {
            shown[i].item->setOpacity(opacities[i]);
        }
    }
    QCoreApplication::processEvents();

    const double scale = behind.width() / double(std::max(1, window.width()));
    std::vector<TextOverDesktop> out;
    for (const Shown& s : shown) {
        if (!s.item) {
            continue;
        }
        TextOverDesktop reading{s.text};
        const double alpha = s.colour.alphaF() * s.opacity;
        const QRect pixels = QRect(QPoint(int(s.area.left() * scale), int(s.area.top() * scale)),
                                   QPoint(int(s.area.right() * scale), int(s.area.bottom() * scale)))
            & behind.rect();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const auto onStripes = rgb(behind.pixelColor(x, y));
                const auto onNegative = rgb(behindNegative.pixelColor(x, y));
                for (int c = 0; c < 3; ++c) {
                    reading.showThrough =
                        std::max(reading.showThrough, int(std::lround(std::abs(onStripes[c] - onNegative[c]) * 255)));
                }
                reading.worstContrast = std::min({reading.worstContrast, textContrast(s.colour, alpha, onStripes),
                                                  textContrast(s.colour, alpha, onNegative)});
                reading.ownContrast =
                    std::min(reading.ownContrast, textContrast(s.colour, alpha, rgb(behindPlain.pixelColor(x, y))));
            }
        }
        out.push_back(reading);
    }
    return out;
}

} // namespace larkspin::test
