/*
 * Draws a reindeer from fixed design coordinates, scaled to fit a box and standing on its bottom
 * edge. The item's draw() turns its properties into a look and an optional leg phase and hands
 * them to the static drawFigure(), which other painters can call directly. There the body and
 * antlers go through a keyed picture, while the legs are posed and stroked afresh on each call.
 * Both use designTransform(), which keeps the legs attached to the body.
 */
#include "ui/seasonal/ReindeerFigure.h"

#include "ui/seasonal/SeasonalGlow.h"
#include "ui/seasonal/SeasonalPictures.h"
#include "ui/seasonal/SeasonalSVG.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace larkspin {

namespace {

constexpr double boxWidth = 92;
constexpr double boxHeight = 120;

} // namespace

ReindeerFigure::ReindeerFigure(QQuickItem* parent) : SeasonalDecoration(parent) {}

ReindeerFigure::Fit ReindeerFigure::fit(QSizeF size)
{
    Fit f;
    if (!drawableSize(size)) {
        return f;
    }
    f.scale = std::min(size.width() / boxWidth, size.height() / boxHeight);
    // Spare width is split between the sides and spare height goes on top. A 184 × 300 item gets
    // scale min(2, 2.5) = 2 and offset (0, 60).
    f.offset = QPointF((size.width() - boxWidth * f.scale) / 2, size.height() - boxHeight * f.scale);
    return f;
}

QTransform ReindeerFigure::designTransform(QSizeF size)
{
    const Fit f = fit(size);
    QTransform m;
    m.translate(f.offset.x(), f.offset.y());
    m.scale(f.scale, f.scale);
    // Qt applies the last call to a point first, so this shift is in design units, before scaling.
    // It brings the drawing into the 92 × 120 box: the antler tips at y = -10 land at 1 and the
    // front hooves at 108 land at 119.
    m.translate(-24, 11);
    return m;
}

const std::vector<ReindeerFigure::Leg>& ReindeerFigure::legs()
{
    // Hip, knee, hoof, stroke width, phase. Front A steps with hind B, and front B with hind A
    // half a cycle later, so diagonal legs move together.
    static const std::vector<Leg> table = {
        {{84, 63}, {89, 85}, {87, 108}, 5.4, 0},               // front A
        {{78, 64}, {74, 86}, {78, 108}, 5.4, std::numbers::pi}, // front B
        {{40, 62}, {34, 86}, {30, 108}, 5.6, std::numbers::pi}, // hind A
        {{47, 65}, {52, 86}, {49, 108}, 5.4, 0},               // hind B
    };
    return table;
}

ReindeerFigure::LegPose ReindeerFigure::legPose(const Leg& leg, std::optional<double> legPhase)
{
    if (!legPhase) {
        return {};
    }
    const double a = leg.phase + *legPhase;
    // The leg swings up to 0.26 radians either way and is raised during the half cycle where the
    // cosine is positive. At a = 0 it hangs straight, 3 units up; at a = π/2 it is fully turned
    // and down; at a = π it is straight and still down.
    return {0.26 * std::sin(a), 3 * std::max(0.0, std::cos(a))};
}

QPainterPath ReindeerFigure::legPath(const Leg& leg, std::optional<double> legPhase)
{
    QPainterPath path;
    path.moveTo(leg.hip);
    path.lineTo(leg.knee);
    path.lineTo(leg.hoof);
    const LegPose pose = legPose(leg, legPhase);
    if (!legPhase) {
        return path;
    }
    // Hip to the origin, lifted, turned, and back.
    QTransform m;
    // Read from the bottom up, as the last call reaches the points first. The lift moves the whole
    // leg, hip included: front A at phase 0 has its hoof go from y = 108 to 105.
    m.translate(leg.hip.x(), leg.hip.y());
    m.rotateRadians(pose.angle);
    m.translate(-leg.hip.x(), -leg.hip.y() - pose.lift);
    return m.map(path);
}

const QPainterPath& ReindeerFigure::body()
{
    // Closed outlines gathered in one path, so the glow and the fill each take the body as one
    // shape.
    static const QPainterPath path = SeasonalSVG::path(QStringLiteral(
        "M30 52 C30 40 45 36 62 38 C76 39 85 40 89 45 C94 51 92 61 84 65 C70 70 45 70 36 66 C31 63 29 58 30 52Z"
        "M80 47 C84 37 89 29 94 22 L103 25 C99 33 95 43 93 52Z"
        "M93 18 C98 14 106 16 112 21 C115 23 115 27 112 28 C106 29 100 28 95 27Z"
        "M95 19 L88 13 L99 16Z"
        "M31 50 C26 47 25 43 28 42 C30 44 31 46 33 48Z"
        "M84 44 C88 50 90 58 86 64 C83 60 82 52 84 44Z"));
    return path;
}

const std::vector<ReindeerFigure::Stroke>& ReindeerFigure::antlers()
{
    // Open curves, stroked rather than filled. Each of the two long beams is followed by its
    // thinner tines.
    static const std::vector<Stroke> strokes = {
        {SeasonalSVG::path(QStringLiteral("M96 19 C92 10 86 4 75 1")), 3.4},
        {SeasonalSVG::path(QStringLiteral("M89 7 L87 -5")), 2.8},
        {SeasonalSVG::path(QStringLiteral("M82 3 L76 -8")), 2.6},
        {SeasonalSVG::path(QStringLiteral("M78 1.5 L70 -2")), 2.2},
        {SeasonalSVG::path(QStringLiteral("M101 18 C105 8 103 -1 97 -10")), 3.2},
        {SeasonalSVG::path(QStringLiteral("M103.5 6 L112 -1")), 2.6},
        {SeasonalSVG::path(QStringLiteral("M102 -1 L109 -10")), 2.4},
    };
    return strokes;
}

void ReindeerFigure::drawFigure(QPainter& painter, const QRectF& box, std::optional<double> legPhase,
                                const Look& look)
{
    const Fit f = fit(box.size());
    // The negated tests also turn away NaN, and an undrawable box arrives here with scale 0.
    if (!(f.scale > 0) || !(look.opacity > 0)) {
        return;
    }
    painter.save();
    // Multiplies into the caller's opacity, so a figure inside a faded picture fades with it.
    painter.setOpacity(painter.opacity() * std::min(look.opacity, 1.0));
    QPen pen(look.color, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    // The body and antlers never move: drawn once per size and look. Each
    // part keeps its own opacity as the figure's, like the legs below.
    const QString key = QStringLiteral("reindeer|%1|%2").arg(look.color.rgba()).arg(look.glow ? look.glow->rgba() : 0u);
    SeasonalPictures::draw(painter, box, key, [&](QPainter& p, QSizeF size) {
        p.setTransform(designTransform(size), true);
        if (look.glow && look.glow->alpha() > 0) {
            // 1.5 points on screen, whatever the scale.
            SeasonalGlow::around(p, body(), *look.glow, 0.75, 1.5 / std::max(f.scale, 0.01));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(look.color);
        p.drawPath(body());
        p.setBrush(Qt::NoBrush);
        QPen antlerPen = pen;
        for (const Stroke& stroke : antlers()) {
            antlerPen.setWidthF(stroke.width);
            p.setPen(antlerPen);
            p.drawPath(stroke.path);
        }
    });
    // designTransform() knows the box's size but not its position, so the painter moves to the
    // corner first.
    painter.translate(box.topLeft());
    painter.setTransform(designTransform(box.size()), true);
    painter.setBrush(Qt::NoBrush);
    // Drawn after the body, so the legs lie over it. Pen widths are in design units and scale with
    // the figure.
    for (const Leg& leg : legs()) {
        pen.setWidthF(leg.width);
        painter.setPen(pen);
        painter.drawPath(legPath(leg, legPhase));
    }
    painter.restore();
}

void ReindeerFigure::changed()
{
    emit lookChanged();
    update();
}

void ReindeerFigure::setColor(const QColor& color)
{
    if (color_ != color) {
        color_ = color;
        changed();
    }
}

void ReindeerFigure::setGlowColor(const QColor& color)
{
    if (glow_ != color) {
        glow_ = color;
        changed();
    }
}

void ReindeerFigure::setWalking(bool walking)
{
    if (walking_ != walking) {
        walking_ = walking;
        changed();
    }
}

// The walk is driven from outside: each new phase repaints, since this item asks the timeline for
// no frames.
void ReindeerFigure::setLegPhase(double phase)
{
    if (legPhase_ != phase) {
        legPhase_ = phase;
        changed();
    }
}

void ReindeerFigure::draw(QPainter& painter, QSizeF size, double)
{
    // A fully transparent glow colour counts as no glow. Opacity stays 1 here because Qt Quick
    // applies the item's own.
    Look look{color_, std::nullopt, 1.0};
    if (glow_.alpha() > 0) {
        look.glow = glow_;
    }
    std::optional<double> phase;
    // A phase that is not finite would spoil the leg coordinates, so the legs rest instead.
    if (walking_ && std::isfinite(legPhase_)) {
        phase = legPhase_;
    }
    drawFigure(painter, QRectF(QPointF(0, 0), size), phase, look);
}

} // namespace larkspin
