/*
 * Computes each frame's snow from scratch: a flake's place, size and opacity follow from its
 * index, the seed and the time, so no flake is stored between draws and equal inputs give equal
 * snow. The setters keep the inputs and ask for a repaint when a value really changes. Drawing
 * then lays a glow for each visible flake and a bright core on the near ones.
 */
#include "ui/seasonal/SnowField.h"

#include "ui/seasonal/SeasonalGlow.h"
#include "ui/seasonal/SeasonalNoise.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace larkspin {

SnowField::SnowField(QQuickItem* parent) : SeasonalDecoration(parent) {}

std::vector<SnowField::Flake> SnowField::flakes(QSizeF size, int count, std::int64_t seed,
                                                const std::vector<QRectF>& avoid, double strength, double t)
{
    std::vector<Flake> out;
    if (!drawableSize(size) || count <= 0) {
        return out;
    }
    const double w = size.width();
    // The 12 extra points put the wrap outside the item: at height 100 the cycle is 112 long and y
    // runs from -6 to just under 106.
    const double H = size.height() + 12;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto n = [&](std::int64_t k) { return seasonalNoise(seed, k); };
        const int d = i % 3; // 0 far, 1 middle, 2 near
        // Noise values 4i to 4i + 3 give the flake its column, starting height, sway phase and
        // speed. The sway reaches 2, 3 or 4 points to each side by depth.
        const double x = n(4 * i) * w + (d + 2) * std::sin(n(4 * i + 2) * 2 * std::numbers::pi + 0.45 * t);
        // Falls at its own speed, leaves at the bottom, comes back 6 points
        // above the top.
        const double y = std::fmod((0.8 + 0.4 * n(4 * i + 3)) * (5 + 4 * d) * t + n(4 * i + 1) * H, H) - 6;
        const QPointF at(x, y);
        bool hidden = false;
        for (const QRectF& rect : avoid) {
            if (rect.adjusted(-3, -3, 3, 3).contains(at)) {
                hidden = true;
                break;
            }
        }
        // Skipping one flake leaves the others as they were, since their noise depends on their
        // own index, not on how many were kept.
        if (hidden) {
            continue;
        }
        Flake f;
        f.centre = at;
        // Nearer flakes are larger: the base is 0.9, 1.5 or 2.1 for depths 0, 1 and 2.
        f.radius = (0.9 + 0.6 * d) * (0.8 + 0.5 * n(7 * i));
        f.alpha = (0.12 + 0.07 * d + 0.08 * n(9 * i)) * strength;
        f.near = d == 2;
        out.push_back(f);
    }
    return out;
}

void SnowField::setCount(int count)
{
    if (count_ != count) {
        count_ = count;
        emit inputsChanged();
        update();
    }
}

void SnowField::setSeed(int seed)
{
    if (seed_ != seed) {
        seed_ = seed;
        emit inputsChanged();
        update();
    }
}

QVariantList SnowField::avoid() const
{
    QVariantList out;
    for (const QRectF& rect : avoid_) {
        out.append(rect);
    }
    return out;
}

void SnowField::setAvoid(const QVariantList& rects)
{
    std::vector<QRectF> next;
    for (const QVariant& v : rects) {
        // An empty rectangle still keeps the flakes 3 points away from it.
        const QRectF rect = v.toRectF();
        if (rect.width() >= 0 && rect.height() >= 0) {
            next.push_back(rect);
        }
    }
    // Compared after the filter, so a list that differs only in dropped rectangles causes no
    // signal or repaint.
    if (next != avoid_) {
        avoid_ = std::move(next);
        emit inputsChanged();
        update();
    }
}

void SnowField::setStrength(double strength)
{
    if (strength_ != strength) {
        strength_ = strength;
        emit inputsChanged();
        update();
    }
}

void SnowField::draw(QPainter& painter, QSizeF size, double t)
{
    for (const Flake& f : flakes(size, count_, seed_, avoid_, strength_, t)) {
        SeasonalGlow::disc(painter, f.centre, 2.4 * f.radius, Qt::white, f.alpha);
        if (f.near) {
            const double r = 0.55 * f.radius;
            SeasonalGlow::dot(painter, QRectF(f.centre.x() - r, f.centre.y() - r, 2 * r, 2 * r), Qt::white,
                              0.9 * f.alpha);
        }
    }
}

} // namespace larkspin
