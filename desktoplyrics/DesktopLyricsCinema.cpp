#include "desktoplyrics/DesktopLyricsCinema.h"

#include "motion/SpringOscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace larkspin::DesktopLyricsCinema {

namespace {

// The pose of a line leaving a stack whose current line is at the top: it
// shrinks less than a table row would and fades out completely.
constexpr SlotStyle kTopLeaving{0.94, 0, 4.0};

// min(|distance|, 5), without taking the magnitude of the most negative int.
std::size_t tierRow(int distance)
{
    return distance < -5 || distance > 5 ? 5 : std::size_t(std::abs(distance));
}

const Tier& tier(int distance)
{
    return tiers[tierRow(distance)];
}

bool isTopLeaving(Slot slot, DesktopLyricsStackShape shape)
{
    return shape.currentLine == DesktopLyricsCurrentLine::top && slot.distance == -1;
}

double slotScale(Slot slot, DesktopLyricsStackShape shape)
{
    return isTopLeaving(slot, shape) ? kTopLeaving.scale : tier(slot.distance).scale;
}

QList<Slot> slotRange(int first, int last)
{
    QList<Slot> range;
    range.reserve(last - first + 1);
    for (int distance = first; distance <= last; ++distance)
        range << Slot{distance};
    return range;
}

} // namespace

QString Slot::text() const
{
    return QStringLiteral("slot %1").arg(distance);
}

int visibleAbove(DesktopLyricsStackShape shape)
{
    if (shape.currentLine == DesktopLyricsCurrentLine::top)
        return 0;
    return shape.lineCount == DesktopLyricsLineCount::three ? 1 : 2;
}

int visibleBelow(DesktopLyricsStackShape shape)
{
    if (shape.currentLine == DesktopLyricsCurrentLine::top)
        return shape.lineCount == DesktopLyricsLineCount::three ? 2 : 4;
    return visibleAbove(shape);
}

QList<Slot> stackSlots(DesktopLyricsStackShape shape)
{
    return slotRange(-(visibleAbove(shape) + 1), visibleBelow(shape) + 1);
}

QList<Slot> visibleSlots(DesktopLyricsStackShape shape)
{
    return slotRange(-visibleAbove(shape), visibleBelow(shape));
}

Slot leaving(DesktopLyricsStackShape shape)
{
    return {-(visibleAbove(shape) + 1)};
}

SlotStyle style(Slot slot, DesktopLyricsStackShape shape)
{
    if (isTopLeaving(slot, shape))
        return kTopLeaving;
    const Tier& row = tier(slot.distance);
    const bool visible = slot.distance >= -visibleAbove(shape) && slot.distance <= visibleBelow(shape);
    const double opacity = slot.distance < 0 ? row.previousOpacity : row.nextOpacity;
    return {row.scale, visible ? opacity : 0, row.blur};
}

QMap<Slot, double> slotTops(DesktopLyricsStackShape shape, const QMap<Slot, int>& extraRows, double lineHeight,
                            double gapToNext, double gapAfterNext, double gapToPrevious)
{
    // Summed in this order: the stage metrics reserve room for these tops
    // and must arrive at the same bits.
    const auto wrapped = [&](Slot slot) {
        return extraRows.value(slot, 0) * lineHeight * slotScale(slot, shape);
    };
    QMap<Slot, double> tops;
    tops.insert(Slot{0}, 0);
    double top = 0;
    for (int i = 1; i <= visibleBelow(shape) + 1; ++i) {
        const double gap = i == 1 ? gapToNext : gapAfterNext;
        top = top + (gap + wrapped(Slot{i - 1}));
        tops.insert(Slot{i}, top);
    }
    top = 0;
    for (int k = -1; k >= -(visibleAbove(shape) + 1); --k) {
        const double gap = k == -1 ? (gapToPrevious > 0 ? gapToPrevious : gapToNext) : gapAfterNext;
        top = top - (gap + wrapped(Slot{k}));
        tops.insert(Slot{k}, top);
    }
    return tops;
}

DepthTier depthTier(Slot slot)
{
    return depthTiers[tierRow(slot.distance)];
}

double Spring::stepResponse(double seconds) const
{
    return SpringOscillator::at(seconds, SpringOscillator::fromPhysical(stiffness, damping, mass)).position;
}

double Spring::settleSeconds(double tolerance) const
{
    // Sampled on an accumulated clock, not i × 0.001: the figures the motion
    // is timed by (0.533 s for a line) come from exactly these samples.
    double lastOutside = 0;
    for (double t = 0; t < 5; t += 0.001) {
        if (tolerance < std::abs(1 - stepResponse(t)))
            lastOutside = t;
    }
    return lastOutside + 0.001;
}

FrameRate FrameRate::standard()
{
    return {10, 30, 30};
}

FrameRate FrameRate::forTransition(int transitionMaxFPS)
{
    if (transitionMaxFPS <= 0)
        return standard();
    const auto most = float(transitionMaxFPS);
    return {std::min(most, 30.0f), most, most};
}

std::array<double, 3> dotLightTimes(double lower, double upper)
{
    const double span = upper - lower;
    return {lower, lower + span / 3, lower + (span * 2) / 3};
}

} // namespace larkspin::DesktopLyricsCinema
