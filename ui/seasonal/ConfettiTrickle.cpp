/*
 * Works out a handful of confetti pieces afresh for each paint from a seed and the time, then
 * paints them. No piece is kept between frames: pieces() derives position, colour and shape from
 * its arguments alone, so equal arguments give an equal picture. draw() feeds it the item's
 * properties, and a setter that changes one of them announces it and asks for a repaint.
 */
#include "ui/seasonal/ConfettiTrickle.h"

#include "ui/seasonal/SeasonalNoise.h"
#include "ui/seasonal/SeasonalPalette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace larkspin {

ConfettiTrickle::ConfettiTrickle(QQuickItem* parent) : SeasonalDecoration(parent) {}

std::vector<QColor> ConfettiTrickle::golds()
{
    return {SeasonalPalette::gold(), QColor(232, 182, 90), QColor(255, 241, 207), QColor(217, 166, 74),
            QColor(247, 226, 176)};
}

std::vector<ConfettiTrickle::Piece> ConfettiTrickle::pieces(QSizeF size, int count, std::int64_t seed, bool running,
                                                            double scale, double speed, double opacity, double t)
{
    std::vector<Piece> out;
    if (!drawableSize(size) || count <= 0) {
        return out;
    }
    const double w = size.width();
    // The loop is 16 longer than the item is high, so a piece wraps 8 beyond the edge. At height
    // 84 (H = 100), with r(1) and r(2) at 0.5, speed 10 and t = 6, the sum is 60 + 50 = 110, which
    // wraps to 10 and puts y at 2.
    const double H = size.height() + 16;
    const int n = std::min(count, maxPieces);
    static const std::vector<QColor> palette = golds();
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // A piece uses draws r(0) to r(10), hence the stride of 11; another draw needs a wider
        // stride, or neighbours would share values.
        const std::int64_t b = 11 * i;
        auto r = [&](int k) { return seasonalNoise(seed, b + k); };
        Piece p;
        // Each piece falls at its own speed from its own phase and wraps from
        // the bottom to just above the top.
        const double y = std::fmod((r(2) * 0.6 + 0.7) * speed * t + r(1) * H, H) - 8;
        const double x = r(0) * w + 3 * std::sin(6 * r(3) + 0.8 * t);
        p.position = QPointF(x, y);
        // The % 5 keeps a draw of exactly 1 inside the five golds.
        p.color = r(4) < 0.93 ? palette[static_cast<std::size_t>(static_cast<int>(r(5) * 5) % 5)]
                              : SeasonalPalette::violet();
        p.alpha = (r(6) * 0.45 + 0.55) * opacity;
        // Only the spin depends on `running`; fall and sway follow t alone, so they rest only
        // while t does.
        p.angle = r(7) * std::numbers::pi + (running ? (r(8) - 0.5) * t * 2.4 : 0.0);
        const double E = r(9);
        const double G = r(10);
        // Strips take their length from r(2), which also sets the fall speed, so longer ones fall
        // faster: at scale 1 a draw of 1 gives length 6 at 1.3 times the speed, a draw of 0 gives
        // 3.5 at 0.7.
        if (E < 0.6) {
            p.shape = Shape::strip;
            p.stripSize = QSizeF((G * 1.5 + 1.5) * scale, (r(2) * 2.5 + 3.5) * scale);
        } else if (E < 0.85) {
            p.shape = Shape::curl;
            p.curlLength = (G * 3 + 5) * scale;
        } else {
            p.shape = Shape::dot;
            p.dotDiameter = (G * 1.2 + 1.8) * scale;
        }
        out.push_back(p);
    }
    return out;
}

void ConfettiTrickle::changed()
{
    emit inputsChanged();
    update();
}

void ConfettiTrickle::setCount(int count)
{
    if (count_ != count) {
        count_ = count;
        changed();
    }
}

void ConfettiTrickle::setSeed(int seed)
{
    if (seed_ != seed) {
        seed_ = seed;
        changed();
    }
}

void ConfettiTrickle::setPieceScale(double scale)
{
    if (scale_ != scale) {
        scale_ = scale;
        changed();
    }
}

void ConfettiTrickle::setSpeed(double speed)
{
    if (speed_ != speed) {
        speed_ = speed;
        changed();
    }
}

void ConfettiTrickle::draw(QPainter& painter, QSizeF size, double t)
{
    for (const Piece& p : pieces(size, count_, seed_, running(), scale_, speed_, 1.0, t)) {
        painter.save();
        painter.translate(p.position);
        painter.rotate(p.angle * 180 / std::numbers::pi);
        const QColor c = SeasonalPalette::withAlpha(p.color, p.alpha);
        switch (p.shape) {
        case Shape::strip:
            painter.setPen(Qt::NoPen);
            painter.setBrush(c);
            painter.drawRoundedRect(QRectF(-p.stripSize.width() / 2, -p.stripSize.height() / 2,
                                           p.stripSize.width(), p.stripSize.height()), 0.5, 0.5);
            break;
        case Shape::curl: {
            const double L = p.curlLength;
            QPainterPath curl;
            // An S about the origin: for L = 6 it runs from -3 to 3 with controls at (-1.5, -2)
            // and (1.5, 2), so it bows 1 up, then 1 down.
            curl.moveTo(-L / 2, 0);
            curl.quadTo(-L / 4, -L / 3, 0, 0);
            curl.quadTo(L / 4, L / 3, L / 2, 0);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(c, 1.1 * scale_, Qt::SolidLine, Qt::RoundCap));
            painter.drawPath(curl);
            break;
        }
        case Shape::dot:
            painter.setPen(Qt::NoPen);
            painter.setBrush(c);
            painter.drawEllipse(QPointF(0, 0), p.dotDiameter / 2, p.dotDiameter / 2);
            break;
        }
        painter.restore();
    }
}

} // namespace larkspin
