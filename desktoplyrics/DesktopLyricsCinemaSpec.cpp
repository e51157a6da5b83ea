/*
 * Turns a slot's distance and the stack's shape into what a stage needs to set a line: which slots
 * exist, how a line looks in each and how far down its top lies. The slot lists, the leaving slot,
 * the looks and the tops all derive from visibleAbove and visibleBelow, so they agree on the one
 * hidden slot past each end. Looks come from the tiers table, except for a line leaving a stack
 * whose current line is at the top. The functions are pure and keep no state.
 */
#include "desktoplyrics/DesktopLyricsCinemaSpec.h"

#include <algorithm>
#include <cstdlib>

namespace larkspin::DesktopLyricsCinemaSpec {

namespace {

// The pose of a line leaving a stack whose current line is at the top: it
// shrinks less than a table row would and fades out completely.
constexpr SlotStyle kTopLeaving{0.94, 0, 4.0};

// Distances past five share the last row, so -7 reads row 5: scale 0.58 and opacity 0.
const Tier& tier(int distance)
{
    return tiers[std::size_t(std::min(std::abs(distance), 5))];
}

// Such a stack shows nothing above the current line, so -1 is already the slot a line leaves
// through.
bool isTopLeaving(Slot slot, DesktopLyricsStackShape shape)
{
    return shape.currentLine == DesktopLyricsCurrentLine::top && slot.distance == -1;
}

// Must give the same scale as style(), since slotTops sizes wrapped rows with it.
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

// Together with the current line this makes three or five lines: 2 or 4 below when it is at the
// top, else as many below as above.
int visibleBelow(DesktopLyricsStackShape shape)
{
    if (shape.currentLine == DesktopLyricsCurrentLine::top)
        return shape.lineCount == DesktopLyricsLineCount::three ? 2 : 4;
    return visibleAbove(shape);
}

// Five lines in the middle give -3 to 3; three lines with the current one at the top give -1 to 3.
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
    // Only the opacity is dropped for a slot past the ends; scale and blur remain, so a line fades
    // while it goes on shrinking. In a five-line middle stack slot 3 keeps scale 0.66 and gets
    // opacity 0 in place of 0.16.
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
        // The line above decides the push. With line height 50, gaps 60 and 40 and a current line
        // of two rows, slot 1 lies at 60 + 50 = 110, and slot 2 at 150 if slot 1 isn't wrapped.
        top = top + (gap + wrapped(Slot{i - 1}));
        tops.insert(Slot{i}, top);
    }
    top = 0;
    for (int k = -1; k >= -(visibleAbove(shape) + 1); --k) {
        const double gap = k == -1 ? (gapToPrevious > 0 ? gapToPrevious : gapToNext) : gapAfterNext;
        // Upward it is the slot's own extra rows that count, because its top must rise for its
        // last row to stay clear of the line below. A gapToPrevious of zero or less falls back to
        // gapToNext.
        top = top - (gap + wrapped(Slot{k}));
        tops.insert(Slot{k}, top);
    }
    return tops;
}

} // namespace larkspin::DesktopLyricsCinemaSpec
