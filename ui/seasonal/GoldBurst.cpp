/*
 * Paints a burst of gold rays that normally rests open and, on a bloom, opens again from its
 * centre, brightens and settles back. bloom() stores a start time and sets a clean-up timer; each
 * paint turns the start into elapsed seconds, state() turns those into openness and opacity, and
 * geometry() places the rays for that openness. cleanUp() or leaving the screen forgets the start,
 * after which state() gives the resting look.
 */
#include "ui/seasonal/GoldBurst.h"

#include "ui/seasonal/SeasonalGlow.h"
#include "ui/seasonal/SeasonalNoise.h"
#include "ui/seasonal/SeasonalPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace larkspin {

namespace {

QRectF disc(QPointF centre, double radius)
{
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

} // namespace

GoldBurst::GoldBurst(QQuickItem* parent) : SeasonalDecoration(parent)
{
    connect(this, &SeasonalDecoration::runningChanged, this, [this] { update(); });
}

// Openness eases out over 0.9 s: at 0.45 s, u = 0.5 and open = 0.875. Opacity climbs from 0 to the
// peak in 0.15 s, holds until 1.5 s and then falls for 1.8 s, so with a peak of 1 and a rest of
// 0.4 it is 0.7 at 2.4 s.
GoldBurst::State GoldBurst::state(std::optional<double> elapsed, double resting, double peak)
{
    // NaN fails every comparison, so it rests too.
    if (!elapsed || !(*elapsed >= 0) || !(*elapsed < envelopeSeconds)) {
        return {1.0, resting};
    }
    const double e = *elapsed;
    const double u = 1 - std::min(e / 0.9, 1.0);
    State s;
    s.open = 1 - u * u * u;
    if (e < 0.15) {
        s.opacity = peak * e / 0.15;
    } else if (e < 1.5) {
        s.opacity = peak;
    } else {
        s.opacity = peak + (resting - peak) * std::min((e - 1.5) / 1.8, 1.0);
    }
    return s;
}

GoldBurst::Geometry GoldBurst::geometry(QSizeF size, int rays, std::int64_t seed, double open)
{
    Geometry g;
    if (!drawableSize(size)) {
        return g;
    }
    const double w = size.width();
    const double h = size.height();
    g.centre = QPointF(w / 2, h / 2);
    g.radius = std::min(w, h) * 0.5 * 0.92;
    g.haloRadius = 0.28 * g.radius;
    const double R = g.radius;
    const QPointF c = g.centre;
    // With no rays neither loop runs, so the divisions by n are not reached.
    const int n = std::max(rays, 0);
    g.dots.reserve(static_cast<std::size_t>(n));
    g.rays.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The half step sets each dot between two rays: with 12 rays, 30° apart, the dots stand at
        // 15°, 45° and so on.
        const double angle = (i + 0.5) * 2 * std::numbers::pi / n;
        const double d = 0.52 * R * open;
        g.dots.emplace_back(c.x() + d * std::cos(angle), c.y() + d * std::sin(angle));
    }
    for (int i = 0; i < n; ++i) {
        // Angle, length and spark read the noise at i, i + 100 and i + 200, which stay apart for
        // up to 100 rays.
        const double theta = i * 2 * std::numbers::pi / n + (seasonalNoise(seed, i) - 0.5) * 0.12;
        const QPointF dir(std::cos(theta), std::sin(theta));
        const double L = (seasonalNoise(seed, i + 100) * 0.22 + 0.78) * R * open;
        Ray ray;
        ray.start = c + 0.22 * R * open * dir;
        // Each tip droops a little.
        ray.end = c + L * dir + QPointF(0, 0.05 * L);
        if (seasonalNoise(seed, i + 200) < 0.5) {
            // Just beyond the tip and a little lower: a tip 50 right of and 10 below the centre
            // puts the spark 56 right and 13.4 below.
            ray.spark = QPointF(c.x() + (ray.end.x() - c.x()) * 1.12, c.y() + (ray.end.y() - c.y()) * 1.14 + 2);
        }
        g.rays.push_back(ray);
    }
    return g;
}

void GoldBurst::changed()
{
    emit inputsChanged();
    update();
}

void GoldBurst::setTrigger(const QString& trigger)
{
    if (triggerSet_ && trigger_ == trigger) {
        return;
    }
    const bool first = !triggerSet_;
    triggerSet_ = true;
    trigger_ = trigger;
    // Not changed(): the trigger's text is not painted, and bloom() sees to the frames it needs.
    emit inputsChanged();
    if (!first) {
        bloom();
    }
}

void GoldBurst::setRays(int rays)
{
    // Clamped before the comparison, so going from 0 to a negative count is no change.
    rays = std::max(rays, 0);
    if (rays_ != rays) {
        rays_ = rays;
        changed();
    }
}

void GoldBurst::setSeed(int seed)
{
    if (seed_ != seed) {
        seed_ = seed;
        changed();
    }
}

void GoldBurst::setRestingOpacity(double opacity)
{
    if (resting_ != opacity) {
        resting_ = opacity;
        changed();
    }
}

void GoldBurst::setPeakOpacity(double opacity)
{
    if (peak_ != opacity) {
        peak_ = opacity;
        changed();
    }
}

void GoldBurst::setBloomsOnAppear(bool blooms)
{
    if (bloomsOnAppear_ != blooms) {
        bloomsOnAppear_ = blooms;
        // No repaint, as the value is read only at the next appearance.
        emit inputsChanged();
    }
}

void GoldBurst::bloom()
{
    const auto now = clockNow();
    // A bloom asked for while not running, or without a clock, is dropped rather than put off.
    if (!running() || !now) {
        return;
    }
    // A bloom under way restarts from zero; its clean-up goes with it, since
    // the newer one would leave this start alone anyway.
    bloomStart_ = *now;
    QPointer<GoldBurst> self(this);
    cleanUp_ = timeline()->clock().after(cleanUpDelay, [self] {
        if (self) {
            self->cleanUp();
        }
    });
    emit bloomingChanged();
    // Newly live, it draws at once; already live, the next frame restarts it.
    refreshFrames();
}

void GoldBurst::cleanUp()
{
    const auto now = clockNow();
    // Checks the age again, so a timer that fires before the envelope is over clears nothing.
    if (!bloomStart_ || !now || *now - *bloomStart_ < envelopeSeconds) {
        return;
    }
    // Cleared before the signal, so listeners find the bloom already over; the closing update()
    // paints the resting look.
    bloomStart_.reset();
    emit bloomingChanged();
    refreshFrames();
    update();
}

void GoldBurst::screenPresenceChanged(bool onScreen)
{
    if (!onScreen) {
        // Off screen the bloom is forgotten; the next appearance starts at rest.
        cleanUp_.cancel();
        if (bloomStart_) {
            bloomStart_.reset();
            emit bloomingChanged();
        }
        return;
    }
    if (bloomsOnAppear_) {
        bloom();
    }
}

// Both branches meet at u = 0.6 in plain gold at 0.55. Below, only the alpha changes (0.275 at u =
// 0.3); above, the colour moves to the tip's as well, so u = 0.8 is halfway between the two at
// 0.775.
QColor GoldBurst::rayShade(double u)
{
    const QColor gold = SeasonalPalette::rayGold();
    if (u <= 0.6) {
        return SeasonalPalette::withAlpha(gold, 0.55 * std::max(u, 0.0) / 0.6);
    }
    const QColor tip = SeasonalPalette::rayTip();
    const double v = std::min((u - 0.6) / 0.4, 1.0);
    const double alpha = 0.55 + 0.45 * v;
    return QColor::fromRgbF(static_cast<float>(gold.redF() + (tip.redF() - gold.redF()) * v),
                            static_cast<float>(gold.greenF() + (tip.greenF() - gold.greenF()) * v),
                            static_cast<float>(gold.blueF() + (tip.blueF() - gold.blueF()) * v),
                            static_cast<float>(alpha));
}

void GoldBurst::draw(QPainter& painter, QSizeF size, double t)
{
    std::optional<double> elapsed;
    // If any of these fails, elapsed stays empty and state() answers with the resting look.
    if (running() && bloomStart_ && isTicking()) {
        elapsed = t - *bloomStart_;
    }
    const State s = state(elapsed, resting_, peak_);
    if (!(s.opacity > 0.001)) {
        return;
    }
    const Geometry g = geometry(size, rays_, seed_, s.open);
    // A peak set above 1 is cut here, so it also reaches full strength sooner and leaves it later.
    painter.setOpacity(std::min(s.opacity, 1.0));
    SeasonalGlow::disc(painter, g.centre, g.haloRadius, SeasonalPalette::rayGold(), 0.35);
    SeasonalGlow::dot(painter, disc(g.centre, 1.2), SeasonalPalette::rayTip());
    if (g.rays.empty()) {
        return;
    }
    for (const QPointF& dot : g.dots) {
        SeasonalGlow::dot(painter, disc(dot, 0.75), SeasonalPalette::rayGold(), 0.85);
    }
    for (const Ray& ray : g.rays) {
        // The ray fades in from its start: clear gold, gold at 0.55 by 60 %,
        // the tip's colour at the end, laid as short solid steps (a gradient
        // pen per ray costs ten times as much for a one-point line).
        constexpr int steps = 6;
        for (int k = 0; k < steps; ++k) {
            const double u0 = static_cast<double>(k) / steps;
            const double u1 = static_cast<double>(k + 1) / steps;
            // Flat caps keep the inner steps from overlapping one another; being translucent, they
            // would show brighter spots at the joints. Each step takes its shade from its middle,
            // so the first uses u = 1/12 and the last 11/12.
            const Qt::PenCapStyle cap = k == 0 || k == steps - 1 ? Qt::RoundCap : Qt::FlatCap;
            painter.setPen(QPen(rayShade((u0 + u1) / 2), 1.0, Qt::SolidLine, cap));
            painter.drawLine(ray.start + (ray.end - ray.start) * u0, ray.start + (ray.end - ray.start) * u1);
        }
        SeasonalGlow::dot(painter, disc(ray.end, 1.1), SeasonalPalette::rayTip());
        if (ray.spark) {
            SeasonalGlow::dot(painter, disc(*ray.spark, 0.6), SeasonalPalette::rayGold(), 0.8);
        }
    }
}

} // namespace larkspin
