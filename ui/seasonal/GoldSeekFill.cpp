/*
 * Lays out and paints a gold progress capsule with a sparkle centred on its leading end. The
 * setters repaint on a real change, and draw() passes the stored values and the frame time to the
 * static geometry(), then paints the rectangles it returns. The knob state also decides whether
 * frames are wanted, so its setter refreshes the subscription too.
 */
#include "ui/seasonal/GoldSeekFill.h"

#include "ui/seasonal/SeasonalGlow.h"
#include "ui/seasonal/SeasonalPalette.h"
#include "ui/seasonal/SeasonalSparkle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace larkspin {

GoldSeekFill::GoldSeekFill(QQuickItem* parent) : SeasonalDecoration(parent) {}

GoldSeekFill::Geometry GoldSeekFill::geometry(double fillWidth, double thickness, bool knobShowing, bool twinkling,
                                              double centreY, double t)
{
    Geometry g;
    const double w = std::isfinite(fillWidth) ? std::max(fillWidth, 0.0) : 0.0;
    const double th = std::isfinite(thickness) ? std::max(thickness, 0.0) : 0.0;
    // The width never drops below the thickness, so an empty fill still has full round ends: width
    // 0 and thickness 2 give a 2 × 2 dot.
    g.capsule = QRectF(bleedPoints, centreY - th / 2, std::max(w, th), th);
    // Centred on the fill's end: width 100 puts the left edge at 6 + 94.5 = 100.5 and the centre
    // at 106. Below 5.5 the sparkle stays at x = 6.
    g.sparkle = QRectF(bleedPoints + std::max(w - sparkleSide / 2, 0.0), centreY - sparkleSide / 2, sparkleSide,
                       sparkleSide);
    // The knob covers the end of the fill.
    g.sparkleOpacity = knobShowing ? 0 : 1;
    // Swings between 0.2 and 1 while ticking.
    g.twinkle = twinkling && !knobShowing ? 0.6 + 0.4 * std::sin(4.2 * t) : 1.0;
    return g;
}

void GoldSeekFill::setFillWidth(double width)
{
    if (fillWidth_ != width) {
        fillWidth_ = width;
        emit inputsChanged();
        update();
    }
}

void GoldSeekFill::setThickness(double thickness)
{
    if (thickness_ != thickness) {
        thickness_ = thickness;
        emit inputsChanged();
        update();
    }
}

void GoldSeekFill::setKnobShowing(bool showing)
{
    if (knobShowing_ != showing) {
        knobShowing_ = showing;
        emit inputsChanged();
        refreshFrames();
        update();
    }
}

void GoldSeekFill::draw(QPainter& painter, QSizeF size, double t)
{
    // isTicking() rather than running(), so a still picture has the sparkle at full twinkle
    // instead of the 0.6 that t = 0 would give.
    const Geometry g = geometry(fillWidth_, thickness_, knobShowing_, isTicking(), size.height() / 2, t);
    if (g.capsule.height() > 0) {
        QPainterPath capsule;
        const double r = g.capsule.height() / 2;
        capsule.addRoundedRect(g.capsule, r, r);
        SeasonalGlow::around(painter, capsule, SeasonalPalette::gold(), 0.7, 3);
        QLinearGradient fill(g.capsule.topLeft(), g.capsule.topRight());
        fill.setColorAt(0, SeasonalPalette::goldDark());
        fill.setColorAt(0.7, SeasonalPalette::gold());
        fill.setColorAt(1, SeasonalPalette::goldPale());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(capsule);
    }
    if (g.sparkleOpacity > 0) {
        SeasonalSparkle::draw(painter, g.sparkle, SeasonalPalette::goldPale(), g.sparkleOpacity, g.twinkle);
    }
}

} // namespace larkspin
