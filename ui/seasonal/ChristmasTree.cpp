/*
 * Paints the tree in a design space 60 wide and 80 high, which scale and origin fit into the item.
 * The painting goes from back to front: the still tree as one picture, then the lights at their
 * level for the current time, then the star as a second picture. Only the lights depend on time,
 * so the two pictures hold nothing that moves.
 */
#include "ui/seasonal/ChristmasTree.h"

#include "ui/seasonal/SeasonalGlow.h"
#include "ui/seasonal/SeasonalPictures.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace larkspin {

namespace {

// One triangle of the tree in design coordinates, with the ends of its diagonal shading.
struct Tier {
    // Apex, lower left, lower right; drawStill strokes the highlight between the first two.
    QPointF corners[3];
    QPointF from;
    QPointF to;
};

// From top to bottom, which is also the painting order: each lower tier's apex lies above the base
// of the one before it and covers part of it.
const Tier tiers[] = {
    {{{30, 6}, {15, 30}, {45, 30}}, {18, 6}, {42, 30}},
    {{{30, 18}, {9, 48}, {51, 48}}, {18, 18}, {42, 48}},
    {{{30, 32}, {3, 70}, {57, 70}}, {18, 32}, {42, 70}},
};

QColor hex(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

} // namespace

ChristmasTree::ChristmasTree(QQuickItem* parent) : SeasonalDecoration(parent) {}

double ChristmasTree::scale(QSizeF size)
{
    // The smaller ratio keeps the proportions: 120 by 200 gives min(2, 2.5) = 2. Zero means there
    // is nothing to draw, and callers test for it.
    return drawableSize(size) ? std::min(size.width() / 60, size.height() / 80) : 0.0;
}

QPointF ChristmasTree::origin(QSizeF size)
{
    const double k = scale(size);
    // Centred across and standing on the bottom edge: at 120 by 200 the tree is 120 by 160, so the
    // origin is (0, 40).
    return k > 0 ? QPointF((size.width() - 60 * k) / 2, size.height() - 80 * k) : QPointF();
}

const std::vector<ChristmasTree::Light>& ChristmasTree::lights()
{
    static const std::vector<Light> table = {
        {{24, 22}, hex(0xffe2a3)}, {{36, 28}, hex(0xff9b7a)}, {{17, 40}, hex(0xffe2a3)}, {{30, 46}, hex(0xfff1c7)},
        {{44, 41}, hex(0xffcf7a)}, {{12, 60}, hex(0xff9b7a)}, {{25, 66}, hex(0xffe2a3)}, {{40, 63}, hex(0xfff1c7)},
        {{50, 58}, hex(0xffe2a3)}, {{33, 37}, hex(0xffcf7a)},
    };
    return table;
}

ChristmasTree::LightLevel ChristmasTree::lightLevel(int i, bool running, double t)
{
    if (!running) {
        return {};
    }
    // The level runs from 0.4 to 1 and the glow from 0.24 to 0.6. The 2.1 rad between successive
    // lights keeps them from twinkling in unison.
    const double v = 0.7 + 0.3 * std::sin(2.1 * i + 1.7 * t);
    return {v, 0.6 * v};
}

QPainterPath ChristmasTree::starPath(QPointF centre, double radius)
{
    QPainterPath star;
    for (int j = 0; j < 10; ++j) {
        // Starts straight up, as y grows downwards, and goes round in 36° steps; even points are
        // tips, odd ones the notches at 0.45 of the radius.
        const double angle = (-90.0 + 36.0 * j) * std::numbers::pi / 180;
        const double distance = j % 2 == 0 ? radius : 0.45 * radius;
        const QPointF p(centre.x() + distance * std::cos(angle), centre.y() + distance * std::sin(angle));
        if (j == 0) {
            star.moveTo(p);
        } else {
            star.lineTo(p);
        }
    }
    star.closeSubpath();
    return star;
}

namespace {

// The tree without its lights, in design coordinates.
void drawStill(QPainter& painter)
{
    SeasonalGlow::disc(painter, QPointF(30, 79), 22, Qt::black, 0.22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 58, 34));
    painter.drawRoundedRect(QRectF(26.5, 68, 7, 10), 1.5, 1.5);

    for (const Tier& tier : tiers) {
        QLinearGradient shade(tier.from, tier.to);
        shade.setColorAt(0, QColor(47, 125, 85));
        shade.setColorAt(1, QColor(13, 56, 36));
        QPainterPath triangle;
        triangle.moveTo(tier.corners[0]);
        triangle.lineTo(tier.corners[1]);
        triangle.lineTo(tier.corners[2]);
        triangle.closeSubpath();
        // The stroke in the same shade rounds the corners.
        QPen edge(QBrush(shade), 3, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        edge.setMiterLimit(10);
        painter.setPen(edge);
        painter.setBrush(shade);
        painter.drawPath(triangle);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.16f), 0.8));
        // A faint light along the left edge, drawn within the loop so that the next tier covers
        // the part it overlaps.
        painter.drawLine(tier.corners[0], tier.corners[1]);
    }

    // Three separate curves in one path, stroked after all the tiers so that they lie on top.
    QPainterPath garlands;
    garlands.moveTo(19, 27);
    garlands.quadTo(30, 31, 40, 24);
    garlands.moveTo(13, 44);
    garlands.quadTo(31, 50, 47, 38);
    garlands.moveTo(8, 64);
    garlands.quadTo(30, 72, 53, 56);
    // The last tier's brush is still set and would fill the open curves.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(233, 196, 119, 217), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.drawPath(garlands);
}

void drawStar(QPainter& painter)
{
    SeasonalGlow::disc(painter, QPointF(30, 5), 10, QColor(255, 217, 138), 0.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(247, 210, 124));
    painter.drawPath(ChristmasTree::starPath(QPointF(30, 5.5), 5.6));
}

} // namespace

void ChristmasTree::draw(QPainter& painter, QSizeF size, double t)
{
    const double k = scale(size);
    if (!(k > 0)) {
        return;
    }
    const QPointF at = origin(size);
    const QRectF box(at, QSizeF(60 * k, 80 * k));
    // The box is in item coordinates, so the scale is applied inside the picture, where drawStill
    // works in design coordinates.
    SeasonalPictures::draw(painter, box, QStringLiteral("tree"), [k](QPainter& p, QSizeF) {
        p.scale(k, k);
        drawStill(p);
    });
    // From here on the painter itself is in design coordinates, for the lights and the star.
    painter.translate(at);
    painter.scale(k, k);
    const bool live = isTicking();
    const auto& table = lights();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The index sets the light's phase, so reordering the table changes the twinkling.
        const LightLevel level = lightLevel(static_cast<int>(i), live, t);
        SeasonalGlow::disc(painter, table[i].centre, 4.6, table[i].color, level.glow);
        const QPointF c = table[i].centre;
        SeasonalGlow::dot(painter, QRectF(c.x() - 1.4, c.y() - 1.4, 2.8, 2.8), table[i].color, 0.7 + 0.3 * level.level);
    }
    // The star and its glow lie over the lights.
    SeasonalPictures::draw(painter, QRectF(19, -6, 22, 22), QStringLiteral("tree star"), [](QPainter& p, QSizeF) {
        // Moves the design point (19, -6) to the picture's corner. The glow of radius 10 around
        // (30, 5) spans 20 to 40 and -5 to 15, so the 22 by 22 box leaves one unit around it.
        p.translate(-19, 6);
        drawStar(p);
    });
}

} // namespace larkspin
