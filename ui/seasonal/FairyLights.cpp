/*
 * Paints a wire of equal sagging arcs with two bulbs on each, and works out every bulb's colour,
 * tilt, twinkle and share of the chase from the seed and the time. The item's draw() turns the
 * stored chase start into elapsed seconds and hands everything to the static draw(), which lays
 * the wire first and the bulbs over it. segments() is the one source of the arc count, so wire and
 * bulbs agree as long as both get the same width and spacing.
 */
#include "ui/seasonal/FairyLights.h"

#include "ui/seasonal/SeasonalGlow.h"
#include "ui/seasonal/SeasonalNoise.h"
#include "ui/seasonal/SeasonalPalette.h"
#include "ui/seasonal/SeasonalPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace larkspin {

FairyLights::FairyLights(QQuickItem* parent) : SeasonalDecoration(parent) {}

const std::vector<QColor>& FairyLights::palette()
{
    // Three bulbs in six are warm white.
    static const std::vector<QColor> colors = {
        SeasonalPalette::warmWhite(), SeasonalPalette::warmWhite(), SeasonalPalette::warmGold(),
        SeasonalPalette::deepGold(),  SeasonalPalette::warmWhite(), SeasonalPalette::softRed(),
    };
    return colors;
}

int FairyLights::segments(double width, double spacing)
{
    // Written as !(x > 0) so that NaN is turned away along with zero and negatives.
    if (!(spacing > 0) || !(width > 0) || !std::isfinite(width / spacing)) {
        return 2;
    }
    // std::round takes halves away from zero.
    const double m = std::round(width / spacing);
    return m >= 3 ? static_cast<int>(std::min(m, 10000.0)) : 2;
}

// The light falls off over 1.6 bulbs on either side of the head. With 22 bulbs at 0.65 s the head
// is at 26 × 0.5 - 2 = 11: bulb 11 gets 1, bulbs 10 and 12 get 0.375, the others 0. By 1.3 s the
// head is three bulbs past the last one, so the cut at chaseSeconds is not seen.
double FairyLights::chaseLevel(std::optional<double> chase, int bulbCount, int k)
{
    if (!chase || !(*chase >= 0) || !(*chase < chaseSeconds)) {
        return 0;
    }
    // The wave starts two bulbs left of the string and fades out at 1.6 s.
    const double head = (bulbCount + 4) * *chase / 1.3 - 2;
    return std::max(0.0, 1 - std::abs(head - k) / 1.6);
}

double FairyLights::twinkleLevel(bool running, std::int64_t seed, int k, double t)
{
    if (!running) {
        return 1;
    }
    // Beats of 0.9 s, each bulb shifted by its own fraction of six beats;
    // in about one beat of six a bulb dips to 0.45 and back.
    const double P = 6 * seasonalNoise(seed, k + 900) + t / 0.9;
    const double Q = std::floor(P);
    // Beyond this range the cast of Q to a 64-bit integer would be undefined.
    if (!std::isfinite(Q) || std::abs(Q) > 9e18) {
        return 1;
    }
    // The beat number serves as the seed here, so each beat picks its bulbs anew. The sine is 0 at
    // both ends of a beat, so no bulb jumps between beats: P = 4.25 on a picked beat gives 1 -
    // 0.55 × 0.707, about 0.61, and P = 4.5 gives the low of 0.45.
    if (static_cast<int>(std::floor(6 * seasonalNoise(static_cast<std::int64_t>(Q), k))) == 0) {
        return 1 - 0.55 * std::sin(std::numbers::pi * (P - Q));
    }
    return 1;
}

std::vector<FairyLights::Bulb> FairyLights::bulbs(double width, double spacing, double sag, std::int64_t seed,
                                                  bool running, double t, std::optional<double> chase)
{
    std::vector<Bulb> out;
    if (!(width > 0) || !std::isfinite(width)) {
        return out;
    }
    const int S = segments(width, spacing);
    const double g = width / S;
    const int N = 2 * S;
    out.reserve(static_cast<std::size_t>(N));
    // Points of the wire itself: y = 1 + 4 sag u (1 − u) at u = 0.3 and 0.7.
    const double y = 1 + 4 * sag * 0.21;
    for (int k = 0; k < N; ++k) {
        const int j = k / 2;
        const double u = k % 2 == 0 ? 0.3 : 0.7;
        Bulb b;
        b.anchor = QPointF(j * g + u * g, y);
        // Colour, tilt and twinkle phase read the noise at k, k + 500 and k + 900, which stay
        // apart for up to 400 bulbs. The % 6 keeps a draw of exactly 1 inside the palette.
        b.color = palette()[static_cast<std::size_t>(static_cast<int>(6 * seasonalNoise(seed, k)) % 6)];
        b.tilt = (seasonalNoise(seed, k + 500) - 0.5) * 0.6;
        b.chase = running ? chaseLevel(chase, N, k) : 0.0;
        b.twinkle = twinkleLevel(running, seed, k, t);
        out.push_back(b);
    }
    return out;
}

void FairyLights::draw(QPainter& painter, QSizeF size, double t, std::optional<double> chase, bool running,
                       double spacing, double sag, double bulbScale, std::int64_t seed)
{
    if (!drawableSize(size)) {
        return;
    }
    const double w = size.width();
    const int S = segments(w, spacing);
    const double g = w / S;
    // The wire never moves: drawn once per width, spacing and sag.
    SeasonalPictures::draw(painter, QRectF(QPointF(0, 0), QSizeF(w, 2 * sag + 3)),
                           QStringLiteral("wire|%1|%2").arg(spacing).arg(sag), [&](QPainter& p, QSizeF) {
                               // The picture is reused, so whatever shapes the wire must be
                               // settled by the rectangle or the key; S and g follow from width
                               // and spacing.
                               QPainterPath wire;
                               wire.moveTo(0, 1);
                               for (int j = 0; j < S; ++j) {
                                   const double x0 = j * g;
                                   // The control point hangs at twice the sag because the curve
                                   // drops only half as far. Being midway across, it also makes x
                                   // linear in u, which bulbs() relies on to place its anchors on
                                   // the wire.
                                   wire.quadTo(x0 + g / 2, 2 * sag + 1, x0 + g, 1);
                               }
                               p.setBrush(Qt::NoBrush);
                               p.setPen(QPen(QColor::fromRgbF(0.11f, 0.1f, 0.086f, 0.9f), 1.1));
                               p.drawPath(wire);
                               p.setPen(QPen(QColor::fromRgbF(0.61f, 0.54f, 0.4f, 0.7f), 0.45));
                               p.drawPath(wire);
                           });

    const double s = bulbScale;
    const QColor capColor = QColor::fromRgbF(0.23f, 0.21f, 0.17f);
    painter.setPen(Qt::NoPen);
    // The chase shows only in the glow: for a steady bulb its radius grows from 6.5 to 9 times s
    // and its strength from 0.42 to 0.77. The bulb's body and highlight follow the twinkle alone.
    for (const Bulb& b : bulbs(w, spacing, sag, seed, running, t, chase)) {
        const double x = b.anchor.x();
        const double y = b.anchor.y();
        const double yb = y + 2.95 * s;
        // Glows first, so later bulbs' glows lie over earlier bulbs.
        SeasonalGlow::disc(painter, QPointF(x, yb + 0.74 * s), (6.5 + 2.5 * b.chase) * s, b.color,
                           0.42 * b.twinkle + 0.35 * b.chase);
        painter.save();
        painter.translate(x, y);
        // Turning about the anchor lets cap and bulb swing from the wire; the glow, already laid,
        // stays untilted.
        painter.rotate(b.tilt * 180 / std::numbers::pi);
        painter.translate(-x, -y);
        painter.setBrush(capColor);
        painter.drawRoundedRect(QRectF(x - 1.1 * s, y - 0.5, 2.2 * s, 1.6 * s), 0.5, 0.5);
        SeasonalGlow::dot(painter, QRectF(x - 2.1 * s, yb - 1.85 * s, 4.2 * s, 3.7 * s), b.color,
                          0.55 + 0.45 * b.twinkle);
        SeasonalGlow::dot(painter, QRectF(x - 1.26 * s, yb - 1.221 * s, 1.26 * s, 1.332 * s), Qt::white,
                          0.7 * b.twinkle);
        painter.restore();
    }
}

void FairyLights::changed()
{
    emit inputsChanged();
    update();
}

void FairyLights::setChaseTrigger(const QString& trigger)
{
    // triggerSet_ tells a first value that happens to be empty from no value at all.
    if (triggerSet_ && chaseTrigger_ == trigger) {
        return;
    }
    const bool first = !triggerSet_;
    triggerSet_ = true;
    chaseTrigger_ = trigger;
    // A change while still starts nothing, now or later.
    const auto now = clockNow();
    if (!first && running() && isTicking() && now) {
        chaseStart_ = *now;
    }
    // Comes after the start is stored, so a listener reading `chased` sees the new state.
    changed();
}

void FairyLights::setSpacing(double spacing)
{
    if (spacing_ != spacing) {
        spacing_ = spacing;
        changed();
    }
}

void FairyLights::setSag(double sag)
{
    if (sag_ != sag) {
        sag_ = sag;
        changed();
    }
}

void FairyLights::setBulbScale(double scale)
{
    if (bulbScale_ != scale) {
        bulbScale_ = scale;
        changed();
    }
}

void FairyLights::setSeed(int seed)
{
    if (seed_ != seed) {
        seed_ = seed;
        changed();
    }
}

void FairyLights::draw(QPainter& painter, QSizeF size, double t)
{
    // Without ticking frames the bulbs are painted steady and without a chase, even if a start is
    // stored.
    const bool live = isTicking();
    std::optional<double> chase;
    if (live && chaseStart_) {
        chase = t - *chaseStart_;
    }
    draw(painter, size, t, chase, live, spacing_, sag_, bulbScale_, seed_);
}

} // namespace larkspin
