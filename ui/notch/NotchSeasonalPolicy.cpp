/*
 * Works out where the notch's seasonal pieces sit and how they look at a given time, from its
 * arguments alone. The frame functions share pillLeft, so lights, bursts and confetti stay aligned
 * with the centred pill. The two time functions turn elapsed seconds into a frame to draw, or none
 * before the start and from the end on.
 */
#include "ui/notch/NotchSeasonalPolicy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace larkspin::NotchSeasonalPolicy {

namespace {

constexpr double burstSide = 64;

double nonNegative(double value)
{
    // NaN fails the comparison, so it becomes 0 as well.
    return value > 0 ? value : 0;
}

} // namespace

bool triggerStarts(const QString& previous, const QString& next)
{
    return !previous.isEmpty() && !next.isEmpty() && previous != next;
}

QRectF seasonalWindowFrame(const QRectF& screen, double notchTop, const QSizeF& pill, double notchInset)
{
    // A pill 300 wide counts as 460 and gives a window 640 wide; one 500 wide gives 680.
    const double width = std::max(460.0, pill.width()) + 180;
    const double height = notchInset + 130;
    return { screen.center().x() - width / 2, notchTop, width, height };
}

double pillLeft(double layerWidth, double pillWidth)
{
    return (layerWidth - pillWidth) / 2;
}

QRectF eavesLightsFrame(double layerWidth, const QSizeF& pill)
{
    return { pillLeft(layerWidth, pill.width()) + 14, pill.height() - 0.5, nonNegative(pill.width() - 28), 18 };
}

QRectF leftBurstFrame(double layerWidth, const QSizeF& pill, double topInset)
{
    // 51.2 is half the burst's side plus 19.2. With a pill 300 wide in a 640 layer, the left edge
    // is 170, the frame starts at 118.8 and its centre is at 150.8.
    return { pillLeft(layerWidth, pill.width()) - 51.2, std::max(pill.height() - 19.2, topInset), burstSide,
             burstSide };
}

QRectF rightBurstFrame(double layerWidth, const QSizeF& pill, double topInset)
{
    // The frame starts 12.8 inside the pill's right end, which puts its centre 32 further on, 19.2
    // outside.
    return { pillLeft(layerWidth, pill.width()) + pill.width() - 12.8, std::max(pill.height() - 32, topInset),
             burstSide, burstSide };
}

QRectF confettiFrame(const QSizeF& layer, const QSizeF& pill)
{
    return { pillLeft(layer.width(), pill.width()), pill.height(), nonNegative(pill.width()),
             nonNegative(layer.height() - pill.height()) };
}

double momentDuration(bool animates)
{
    return animates ? 6 : 3;
}

std::optional<MomentFrame> momentFrame(std::optional<double> elapsed, bool animates, bool stillMoment)
{
    const double d = momentDuration(animates);
    double e = 0;
    if (!stillMoment) {
        if (!elapsed || !std::isfinite(*elapsed) || *elapsed >= d) {
            return std::nullopt;
        }
        e = std::max(*elapsed, 0.0);
    }
    // With a 6 s moment, 4.8 s still gives opacity 1 and 5.4 s gives 0.5.
    return MomentFrame{ e, std::min((d - e) / 1.2, 1.0), animates && !stillMoment };
}

std::optional<CrossingFrame> crossingFrame(std::optional<double> elapsed, std::optional<double> stillFraction,
                                           const QSizeF& frame, double height, bool reduceMotion)
{
    // The negated comparisons also turn away NaN sizes.
    if (!(height > 0) || !(frame.width() > 0) || !(frame.height() > 0)) {
        return std::nullopt;
    }
    double l = 0;
    if (stillFraction) {
        l = *stillFraction * crossingDuration;
    } else if (elapsed) {
        l = *elapsed;
    } else {
        return std::nullopt;
    }
    // The end itself shows nothing, so a stillFraction of 1 gives none.
    if (!std::isfinite(l) || l >= crossingDuration) {
        return std::nullopt;
    }
    const double w = height * reindeerAspect;
    const double y = (frame.height() - height) / 2;
    CrossingFrame out;
    if (!reduceMotion) {
        // For a frame 300 wide and a height of 30, w is 23: x runs from -23 at the start through
        // 138.5 at 1.6 s towards 300.
        const double x = (frame.width() + w) * (l / crossingDuration) - w;
        out.reindeer = QRectF(x, y, w, height);
        out.legPhase = l * 2 * std::numbers::pi * 1.8 + 0.9;
        return out;
    }
    out.reindeer = QRectF(0.12 * frame.width(), y, w, height);
    // Ramps up over the first 0.3 s and down over the last: 0.15 s gives half of 0.88, which is
    // 0.44.
    out.opacity = 0.88 * std::max(0.0, std::min({ 1.0, l / 0.3, (crossingDuration - l) / 0.3 }));
    return out;
}

} // namespace larkspin::NotchSeasonalPolicy
