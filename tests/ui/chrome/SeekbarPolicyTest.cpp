/*
 * Checks the seek bar's arithmetic without drawing one: the progress shown, the sizes of track and
 * knob, their positions, the fraction under the pointer and the text and steps for accessibility.
 * Most cases sit at the ends of the range or hand in values that are not finite. noteEdge keeps no
 * state of its own, so its caller has to pass back the edge from the step before.
 */
#include "ui/chrome/SeekbarPolicy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;
using namespace larkspin::SeekbarPolicy;

TEST(SeekbarPolicy, DrawnProgressIsClampedAndNonNumbersDrawAsTheStart)
{
    // Infinity counts as a non-number, not as too much progress: it draws as 0, where 1.3 is
    // clamped to 1.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in, out;
    } cases[] = { { -0.2, 0 }, { 0, 0 }, { 0.4, 0.4 }, { 1, 1 }, { 1.3, 1 },
                  { std::numeric_limits<double>::quiet_NaN(), 0 }, { inf, 0 }, { -inf, 0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(drawnProgress(c.in), c.out) << c.in;
}

TEST(SeekbarPolicy, TrackAndKnobFollowHoverScrubAndEnabled)
{
    const struct {
        bool enabled, hovering, scrubbing;
        double track, knob;
    } cases[] = {
        { true, false, false, 2, 0 },
        { true, true, false, 4, 9 },
        { true, false, true, 4, 11 },
        { true, true, true, 4, 11 },
        { false, true, false, 2, 0 }, // disabled under the pointer
        { false, false, true, 2, 11 }, // disabled in the middle of a drag
    };
    // The track depends on isActive, which is false when disabled, but the knob looks at the three
    // flags itself. In the last row the track is thin at 2 while the knob stays at 11 until the
    // drag ends.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(trackThickness(isActive(c.enabled, c.hovering, c.scrubbing)), c.track)
            << c.enabled << c.hovering << c.scrubbing;
        EXPECT_DOUBLE_EQ(knobDiameter(c.enabled, c.hovering, c.scrubbing), c.knob)
            << c.enabled << c.hovering << c.scrubbing;
    }
}

TEST(SeekbarPolicy, FillKnobAndSparkStayInsideTheLeadingEdge)
{
    EXPECT_DOUBLE_EQ(fillWidth(200, 0, 2), 2) << "a dot at the start";
    EXPECT_DOUBLE_EQ(fillWidth(200, 0.5, 4), 100);
    EXPECT_DOUBLE_EQ(knobX(200, 0, 9), 0);
    // The knob is centred on the progress: 200 × 0.5 − 9 / 2 = 95.5. At the start that would give
    // −4.5, which is held at 0.
    EXPECT_DOUBLE_EQ(knobX(200, 0.5, 9), 95.5);
    EXPECT_DOUBLE_EQ(knobX(200, 1, 11), 194.5) << "overhangs the end by half";
    EXPECT_DOUBLE_EQ(sparkX(200, 0), 0);
    EXPECT_DOUBLE_EQ(sparkX(200, 0.5), 98);
}

TEST(SeekbarPolicy, FractionUnderThePointerIsClampedAndSurvivesAZeroWidth)
{
    EXPECT_DOUBLE_EQ(fractionAt(50, 200), 0.25);
    EXPECT_DOUBLE_EQ(fractionAt(-10, 200), 0);
    EXPECT_DOUBLE_EQ(fractionAt(260, 200), 1);
    EXPECT_DOUBLE_EQ(fractionAt(0.5, 0), 0.5) << "width 0 counts as 1";
    EXPECT_DOUBLE_EQ(fractionAt(std::numeric_limits<double>::quiet_NaN(), 200), 0);
}

TEST(SeekbarPolicy, AnEndIsReachedOncePerArrival)
{
    // A drag from the middle past the right end, back, and out at the start.
    const double path[] = { 0.5, 0.9, 1.0, 1.0, 0.95, 1.0, 0.3, 0.0, 0.0 };
    const bool arrivals[] = { false, false, true, false, false, true, false, true, false };
    std::optional<Edge> edge;
    for (size_t i = 0; i < std::size(path); ++i) {
        // The second 1.0 finds the edge already noted and is no arrival. Moving to 0.95 clears it,
        // so the next 1.0 arrives again.
        const auto note = noteEdge(edge, path[i]);
        EXPECT_EQ(note.arrived, arrivals[i]) << "step " << i;
        edge = note.edge;
    }
    EXPECT_EQ(edge, Edge::start);
}

TEST(SeekbarPolicy, AccessibilityReadsWholePerCentAndStepsByFive)
{
    // Halves round up, 12.5 to 13, and the value is clamped before it is read out.
    const struct {
        double p;
        const char* text;
    } cases[] = { { 0.125, "13 per cent" }, { -0.2, "0 per cent" }, { 1.3, "100 per cent" },
                  { 0.004, "0 per cent" }, { 0.5, "50 per cent" } };
    for (const auto& c : cases)
        EXPECT_EQ(accessibilityValue(c.p), QString::fromLatin1(c.text)) << c.p;

    // 0.98 + 0.05 would be 1.03 and is held at 1. With false as the second argument there is no
    // new value.
    EXPECT_DOUBLE_EQ(increment(0.98, true).value(), 1.0);
    EXPECT_DOUBLE_EQ(increment(0.5, true).value(), 0.55);
    EXPECT_DOUBLE_EQ(decrement(0.02, true).value(), 0.0);
    EXPECT_DOUBLE_EQ(decrement(0.5, true).value(), 0.45);
    EXPECT_FALSE(increment(0.5, false));
    EXPECT_FALSE(decrement(0.5, false));
}
