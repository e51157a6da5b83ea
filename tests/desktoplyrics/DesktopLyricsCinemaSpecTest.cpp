/*
 * Checks the cinema stack's rules as plain functions, with no renderer, clock or fonts involved. A
 * stack shape, meaning where the current line sits and how many lines show, determines the list of
 * slots; each slot then gets a style and a top. Slots are signed distances from the active line,
 * negative above and positive below, and tops are measured downwards from the active line's own
 * top at 0. The expected numbers are written out by hand, so a change to the tier values or the
 * gap rules has to be repeated here.
 */
#include "desktoplyrics/DesktopLyricsCinemaSpec.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace larkspin {
namespace {

namespace Spec = DesktopLyricsCinemaSpec;
using Spec::Slot;

constexpr DesktopLyricsStackShape middleThree{DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::three};
constexpr DesktopLyricsStackShape middleFive{DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::five};
constexpr DesktopLyricsStackShape topThree{DesktopLyricsCurrentLine::top, DesktopLyricsLineCount::three};
constexpr DesktopLyricsStackShape topFive{DesktopLyricsCurrentLine::top, DesktopLyricsLineCount::five};

// Reduces slots to plain numbers, keeping their order, so that whole lists can be compared with
// literals.
QList<int> distances(const QList<Slot>& slotList)
{
    QList<int> out;
    for (const Slot slot : slotList)
        out << slot.distance;
    return out;
}

// The extra slot at each end is where lines wait unseen before entering or after leaving. With a
// top current line nothing shows above it, so -1 is already the leaving slot.
TEST(DesktopLyricsCinemaSpec, eachShapeHasItsVisibleSlotsAndOneBeyondEachEnd)
{
    struct Case {
        const char* name;
        DesktopLyricsStackShape shape;
        QList<int> slotList;
        QList<int> visible;
    };
    const Case cases[] = {
        {"middle, three", middleThree, {-2, -1, 0, 1, 2}, {-1, 0, 1}},
        {"middle, five", middleFive, {-3, -2, -1, 0, 1, 2, 3}, {-2, -1, 0, 1, 2}},
        {"top, three", topThree, {-1, 0, 1, 2, 3}, {0, 1, 2}},
        {"top, five", topFive, {-1, 0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(distances(Spec::stackSlots(c.shape)), c.slotList) << c.name;
        EXPECT_EQ(distances(Spec::visibleSlots(c.shape)), c.visible) << c.name;
        EXPECT_EQ(Spec::leaving(c.shape).distance, c.slotList.first()) << c.name;
    }
    EXPECT_EQ(DesktopLyricsStackShape{}, middleFive) << "the shape without metrics";
}

TEST(DesktopLyricsCinemaSpec, aSlotOrdersByDistanceAndNamesItself)
{
    QList<Slot> slotList{{2}, {-3}, {0}};
    std::ranges::sort(slotList);
    EXPECT_EQ(distances(slotList), (QList<int>{-3, 0, 2}));
    EXPECT_EQ(Slot{-2}.text(), QStringLiteral("slot -2"));
    EXPECT_EQ(Slot{5}.text(), QStringLiteral("slot 5"));
}

TEST(DesktopLyricsCinemaSpec, styleReadsTheTierRowAndHidesSlotsOutsideTheVisibleOnes)
{
    struct Case {
        const char* name;
        DesktopLyricsStackShape shape;
        int distance;
        Spec::SlotStyle style;
    };
    const Case cases[] = {
        {"active line", middleThree, 0, {1, 1, 0}},
        {"earlier lines are dimmer", middleThree, -1, {0.82, 0.40, 1.2}},
        {"than later lines", middleThree, 1, {0.82, 0.48, 1.2}},
        {"entering slot keeps its row's scale and blur", middleThree, 2, {0.72, 0, 2.4}},
        {"leaving slot of a middle stack", middleFive, -3, {0.66, 0, 3.0}},
        {"two above in a five-line stack", middleFive, -2, {0.72, 0.20, 2.4}},
        {"leaving a top stack", topFive, -1, {0.94, 0, 4.0}},
        {"last visible line of a top stack", topFive, 4, {0.62, 0.10, 3.6}},
        {"entering a top stack", topThree, 3, {0.66, 0, 3.0}},
        {"far away reads the last row", topFive, 7, {0.58, 0, 4.0}},
        {"far above as well", middleFive, -5, {0.58, 0, 4.0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Spec::style(Slot{c.distance}, c.shape), c.style) << c.name;
}

// Going down, slot 1 lies at 16 and slot 2 at 16 + 13 = 29. An extra row adds 12 times the slot's
// scale. Below the active line it moves only the later slots; above it, the wrapped line moves up
// as well, so slot -1 goes from -16 to -16 - 12 * 0.82 = -25.84.
TEST(DesktopLyricsCinemaSpec, slotTopsStackTheGapsAndTheExtraRowsOfWrappedLines)
{
    // Font size 10: line height 12, gap to the next line 16, after it 13.
    struct Case {
        const char* name;
        DesktopLyricsStackShape shape;
        QMap<Slot, int> extraRows;
        double gapToPrevious;
        QMap<int, double> tops;
    };
    // In the top stack, slot 5 would lie at 16 + 4 * 13 = 68, and the wrapped slot 4 adds 12 *
    // 0.62 = 7.44, giving 75.44.
    const Case cases[] = {
        {"one row each", middleThree, {}, 16, {{-2, -29}, {-1, -16}, {0, 0}, {1, 16}, {2, 29}}},
        {"no gap to the previous line falls back to the next one's", middleThree, {}, 0,
         {{-2, -29}, {-1, -16}, {0, 0}, {1, 16}, {2, 29}}},
        {"a wider gap to the previous line", middleThree, {}, 20, {{-2, -33}, {-1, -20}, {0, 0}, {1, 16}, {2, 29}}},
        {"a wrapped active line pushes later lines down a full row", middleThree, {{Slot{0}, 1}}, 16,
         {{-2, -29}, {-1, -16}, {0, 0}, {1, 28}, {2, 41}}},
        {"a wrapped earlier line moves itself and the ones above up", middleThree, {{Slot{-1}, 1}}, 16,
         {{-2, -38.84}, {-1, -25.84}, {0, 0}, {1, 16}, {2, 29}}},
        {"rows of a slot outside the stack change nothing", middleThree, {{Slot{7}, 3}, {Slot{-4}, 2}}, 16,
         {{-2, -29}, {-1, -16}, {0, 0}, {1, 16}, {2, 29}}},
        {"the leaving line of a top stack is scaled by 0.94; the last visible line by its row", topFive,
         {{Slot{-1}, 1}, {Slot{4}, 1}}, 0, {{-1, -27.28}, {0, 0}, {1, 16}, {2, 29}, {3, 42}, {4, 55}, {5, 75.44}}},
        {"two extra rows count twice", middleFive, {{Slot{1}, 2}}, 16,
         {{-3, -42}, {-2, -29}, {-1, -16}, {0, 0}, {1, 16}, {2, 29 + 2 * 12 * 0.82}, {3, 42 + 2 * 12 * 0.82}}},
    };
    for (const Case& c : cases) {
        const QMap<Slot, double> tops = Spec::slotTops(c.shape, c.extraRows, 12, 16, 13, c.gapToPrevious);
        // The map's keys come out in ascending order, so this also shows that each slot of the
        // stack has a top and that rows given for other slots add no entries.
        ASSERT_EQ(distances(tops.keys()), distances(Spec::stackSlots(c.shape))) << c.name;
        for (auto it = c.tops.cbegin(); it != c.tops.cend(); ++it)
            EXPECT_DOUBLE_EQ(tops.value(Slot{it.key()}), it.value()) << c.name << ", slot " << it.key();
    }
}

} // namespace
} // namespace larkspin
