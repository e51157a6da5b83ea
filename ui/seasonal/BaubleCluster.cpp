/*
 * Lays out the baubles as plain values and paints them from those. On each draw, placements turns
 * the item's size, scale and drop into frames and swing angles, and drawBauble paints one bauble
 * inside its turned frame. The thread and shadow are drawn directly and swing with it, while the
 * ball goes through SeasonalPictures and stays upright.
 */
#include "ui/seasonal/BaubleCluster.h"

#include "ui/seasonal/SeasonalGlow.h"
#include "ui/seasonal/SeasonalPictures.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace larkspin {

BaubleCluster::BaubleCluster(QQuickItem* parent) : SeasonalDecoration(parent) {}

const std::vector<BaubleCluster::Spec>& BaubleCluster::specs()
{
    // Left to right: red, gold, silver, green.
    static const std::vector<Spec> table = {
        {{QColor(240, 138, 126), QColor(184, 36, 44), QColor(74, 10, 16)}, 7.5, 5},
        {{QColor(255, 241, 200), QColor(217, 166, 74), QColor(92, 58, 12)}, 5.8, 14},
        {{QColor(255, 255, 255), QColor(207, 211, 218), QColor(75, 79, 88)}, 6.8, 2},
        {{QColor(159, 217, 180), QColor(31, 107, 69), QColor(8, 42, 26)}, 5.4, 10},
    };
    return table;
}

int BaubleCluster::count(double width, double scale)
{
    // Written as negated comparisons so that NaN also ends up here.
    if (!(scale > 0) || !(width > 0)) {
        return 0;
    }
    // One bauble for each 22 scaled points: a width of 70 at scale 1 gives 3.18, so three.
    const double n = std::trunc(width / (22 * scale));
    if (!(n >= 1)) {
        return 0;
    }
    // Compared before the cast, so a huge or infinite width gives 4 instead of overflowing int.
    // The cap must not exceed the number of specs, which placements indexes by slot.
    return n > 3 ? 4 : static_cast<int>(n);
}

std::vector<BaubleCluster::Placement> BaubleCluster::placements(double width, double scale, double maxDrop,
                                                                bool running, double t)
{
    std::vector<Placement> out;
    const int K = count(width, scale);
    if (K == 0) {
        return out;
    }
    const double slot = width / K;
    for (int i = 0; i < K; ++i) {
        const Spec& spec = specs()[static_cast<std::size_t>(i)];
        Placement p;
        p.spec = static_cast<std::size_t>(i);
        p.radius = scale * spec.radius;
        // Never shorter than a point, even when the ball does not fit.
        p.thread = std::max(1.0, std::min(maxDrop - 2 * p.radius - 3, scale * spec.thread));
        // The frame is centred on its slot but may be wider. At width 88, scale 1 and drop 34 the
        // slot is 22; the first ball has radius 7.5 and thread 5, so its frame starts at -1 and
        // measures 24 by 26.
        p.frame = QRectF(slot * (i + 0.5) - 1.6 * p.radius, 0, 3.2 * p.radius, p.thread + 2 * p.radius + 6);
        // ±2° with a period of 3.2 s, each 1.3 rad behind its left neighbour.
        p.angle = running ? 2 * std::sin(1.3 * i + 2 * std::numbers::pi * t / 3.2) : 0.0;
        out.push_back(p);
    }
    return out;
}

namespace {

// The ball with its cap and highlight, in a box of 2r + 2 by 2r + 2.8 whose
// top-left lies at (xc − r − 1, yc − r − 1.8).
void drawBall(QPainter& painter, const BaubleCluster::Spec& spec, double r)
{
    // These margins must match ballBox: 1 at the sides and bottom, 1.8 on top for the cap.
    const double xc = r + 1;
    const double yc = r + 1.8;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(201, 164, 92));
    // The cap reaches 0.8 below the top of the ball, which is painted afterwards and covers the
    // overlap.
    painter.drawRoundedRect(QRectF(xc - 0.28 * r, yc - r - 1.8, 0.56 * r, 2.6), 0.6, 0.6);
    // Lit from the upper left.
    QRadialGradient ball(QPointF(xc - 0.3 * r, yc - 0.4 * r), 1.5 * r);
    ball.setColorAt(0, spec.gradient[0]);
    ball.setColorAt(0.28, spec.gradient[1]);
    ball.setColorAt(1, spec.gradient[2]);
    painter.setBrush(ball);
    painter.drawEllipse(QPointF(xc, yc), r, r);
    painter.save();
    painter.translate(xc - 0.35 * r, yc - 0.42 * r);
    painter.rotate(-30);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.55f));
    painter.drawEllipse(QRectF(-0.28 * r, -0.16 * r, 0.56 * r, 0.32 * r));
    painter.restore();
}

QRectF ballBox(double xc, double yc, double r)
{
    return QRectF(xc - r - 1, yc - r - 1.8, 2 * r + 2, 2 * r + 2.8);
}

} // namespace

void BaubleCluster::drawBauble(QPainter& painter, const Spec& spec, double width, double radius, double thread)
{
    const double r = radius;
    const double L = thread;
    const double xc = width / 2;
    // The ball's top lies at L + 3 and its cap spans L + 1.2 to L + 3.8, so the thread, drawn
    // first to L + 2, ends hidden behind the cap.
    const double yc = L + 3 + r;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(217, 196, 154, 179), 0.6));
    painter.drawLine(QPointF(xc, 0), QPointF(xc, L + 2));
    SeasonalGlow::disc(painter, QPointF(xc, yc + 1.05 * r), 0.95 * r, Qt::black, 0.25);
    if (!(r > 0)) {
        return;
    }
    // The ball swings with its thread, but as a picture: its light stays
    // from the upper left (a 2° swing of the picture itself would not show).
    const QRectF box = ballBox(xc, yc, r);
    const QTransform world = painter.transform();
    // Taken through the full transform, so the ball's position still follows the swing.
    const QPointF centre = world.map(box.center());
    // The length of the transformed x axis is the scale without the rotation: a turn leaves cos² +
    // sin² = 1. This relies on equal scaling in both directions.
    const double scale = std::hypot(world.m11(), world.m12());
    painter.save();
    // Replaces the whole transform with scale and position only, which drops the turn; the box is
    // then drawn centred on the new origin.
    painter.setTransform(QTransform(scale, 0, 0, scale, centre.x(), centre.y()));
    SeasonalPictures::draw(painter, QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()),
                           QStringLiteral("bauble|%1|%2").arg(spec.gradient[1].rgb()).arg(r),
                           [&](QPainter& q, QSizeF) { drawBall(q, spec, r); });
    painter.restore();
}

void BaubleCluster::setMaxDrop(double drop)
{
    if (maxDrop_ != drop) {
        maxDrop_ = drop;
        emit inputsChanged();
        update();
    }
}

void BaubleCluster::setBaubleScale(double scale)
{
    if (scale_ != scale) {
        scale_ = scale;
        emit inputsChanged();
        update();
    }
}

void BaubleCluster::draw(QPainter& painter, QSizeF size, double t)
{
    for (const Placement& p : placements(size.width(), scale_, maxDrop_, isTicking(), t)) {
        painter.save();
        // The origin moves to the frame's top middle before turning and back by half a width
        // after, so the thread's upper end stays fixed while the ball swings.
        painter.translate(p.frame.center().x(), p.frame.top());
        painter.rotate(p.angle);
        painter.translate(-p.frame.width() / 2, 0);
        drawBauble(painter, specs()[p.spec], p.frame.width(), p.radius, p.thread);
        painter.restore();
    }
}

} // namespace larkspin
