/*
 * Holds the layout and motion rules of the desktop lyrics stack to tables of expected numbers:
 * which slots a stack shape has, how they are styled, placed and tilted, how the springs move and
 * settle, and which frame rates and dot times apply. The rules are called directly, with no stage,
 * clock or event loop in between. A slot is a signed distance from the active line, negative for
 * earlier lines. The tests share four stack shapes and distances(), which turns slots into plain
 * numbers. Spring results are also compared with a closed form written out here, so the expected
 * side does not use the oscillator under test.
 */
#include "desktoplyrics/DesktopLyricsCinema.h"

#include "motion/SpringOscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace larkspin {
namespace {

namespace Cinema = DesktopLyricsCinema;
using Cinema::Slot;

// Slot 0 is the active line. A middle stack shows lines on both sides of it, a top stack just the
// later ones.
constexpr DesktopLyricsStackShape middleThree{DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::three};
constexpr DesktopLyricsStackShape middleFive{DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::five};
constexpr DesktopLyricsStackShape topThree{DesktopLyricsCurrentLine::top, DesktopLyricsLineCount::three};
constexpr DesktopLyricsStackShape topFive{DesktopLyricsCurrentLine::top, DesktopLyricsLineCount::five};

// Keeps the order of the list, so comparing the result checks the order of the slots as well as
// their values.
QList<int> distances(const QList<Slot>& slotList)
{
    QList<int> out;
    for (const Slot slot : slotList)
        out << slot.distance;
    return out;
}

TEST(DesktopLyricsCinema, eachShapeHasItsVisibleSlotsAndOneBeyondEachEnd)
{
    struct Case {
        const char* name;
        DesktopLyricsStackShape shape;
        QList<int> slotList;
        QList<int> visible;
    };
    // The stack is the visible slots plus one hidden slot at each end, where lines enter and
    // leave. Middle with three lines shows -1 to 1 and holds -2 to 2; top with three lines shows 0
    // to 2 and holds -1 to 3.
    const Case cases[] = {
        {"middle, three", middleThree, {-2, -1, 0, 1, 2}, {-1, 0, 1}},
        {"middle, five", middleFive, {-3, -2, -1, 0, 1, 2, 3}, {-2, -1, 0, 1, 2}},
        {"top, three", topThree, {-1, 0, 1, 2, 3}, {0, 1, 2}},
        {"top, five", topFive, {-1, 0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(distances(Cinema::stackSlots(c.shape)), c.slotList) << c.name;
        EXPECT_EQ(distances(Cinema::visibleSlots(c.shape)), c.visible) << c.name;
        // The leaving slot is the topmost one; in a top stack that is -1, the single slot above
        // the active line.
        EXPECT_EQ(Cinema::leaving(c.shape).distance, c.slotList.first()) << c.name;
    }
    EXPECT_EQ(DesktopLyricsStackShape{}, middleFive) << "the shape without metrics";
}

TEST(DesktopLyricsCinema, aSlotOrdersByDistanceAndNamesItself)
{
    QList<Slot> slotList{{2}, {-3}, {0}};
    // Sorting without a comparator needs Slot's own ordering, which the QMap<Slot, ...> keys in
    // the tests below depend on too.
    std::ranges::sort(slotList);
    EXPECT_EQ(distances(slotList), (QList<int>{-3, 0, 2}));
    EXPECT_EQ(Slot{-2}.text(), QStringLiteral("slot -2"));
    EXPECT_EQ(Slot{5}.text(), QStringLiteral("slot 5"));
}

TEST(DesktopLyricsCinema, styleReadsTheTierRowAndHidesSlotsOutsideTheVisibleOnes)
{
    struct Case {
        const char* name;
        DesktopLyricsStackShape shape;
        int distance;
        Cinema::SlotStyle style;
    };
    // The values are scale, opacity and blur. The row follows the distance without its sign, so -2
    // and 2 share 0.72 and 2.4, and from 5 outwards the last row (0.58, 4.0) repeats. Opacity
    // alone depends on the side and drops to 0 outside the visible slots. The exception is slot -1
    // of a top stack, which has a row of its own with scale 0.94.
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
        EXPECT_EQ(Cinema::style(Slot{c.distance}, c.shape), c.style) << c.name;
}

TEST(DesktopLyricsCinema, slotTopsStackTheGapsAndTheExtraRowsOfWrappedLines)
{
    // Font size 10: line height 12, gap to the next line 16, after it 13.
    struct Case {
        const char* name;
        DesktopLyricsStackShape shape;
        QMap<Slot, int> extraRows;
        // Zero means that no gap is known, and the gap to the next line (16) is used above the
        // active line as well.
        double gapToPrevious;
        QMap<int, double> tops;
    };
    // Tops are measured from the active line's top. An extra row adds the line height times the
    // slot's scale. A wrapped active line adds 12 * 1, so slot 1 moves from 16 to 28 and slot 2 to
    // 28 + 13 = 41. A wrapped slot -1 adds 12 * 0.82 = 9.84 above the active line instead: its own
    // top goes from -16 to -25.84 and slot -2 to -38.84.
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
        const QMap<Slot, double> tops = Cinema::slotTops(c.shape, c.extraRows, 12, 16, 13, c.gapToPrevious);
        // Must come before the values are compared: QMap::value() answers 0 for a missing key, so
        // a missing slot 0 would otherwise pass as a top of 0.
        ASSERT_EQ(distances(tops.keys()), distances(Cinema::stackSlots(c.shape))) << c.name;
        for (auto it = c.tops.cbegin(); it != c.tops.cend(); ++it)
            EXPECT_DOUBLE_EQ(tops.value(Slot{it.key()}), it.value()) << c.name << ", slot " << it.key();
    }
}

TEST(DesktopLyricsCinema, depthTiersBringTheActiveLineForwardAndTiltTheOthersByDistance)
{
    struct Case {
        int distance;
        double zOffset;
        double tilt;
    };
    // Both sides share a tier, and it stops changing at distance 5. The two int limits are here
    // because INT_MIN has no positive counterpart in an int, so taking its absolute value would
    // overflow.
    const Case cases[] = {{0, 44, 0}, {1, -14, 5}, {-1, -14, 5}, {-2, -28, 7}, {3, -40, 8},
                          {4, -48, 9}, {-5, -54, 9}, {7, -54, 9}, {INT_MIN, -54, 9}, {INT_MAX, -54, 9}};
    for (const Case& c : cases) {
        const Cinema::DepthTier row = Cinema::depthTier(Slot{c.distance});
        EXPECT_EQ(row.zOffset, c.zOffset) << c.distance;
        EXPECT_EQ(row.tilt, c.tilt) << c.distance;
    }
}

// The step response exactly as the motion's timing was worked out, one
// closed form per damping regime, to hold the shared oscillator to.
double statedStepResponse(Cinema::Spring s, double t)
{
    // w is the undamped angular frequency and z the damping ratio. For stiffness 100, damping 4
    // and mass 1 they are 10 and 0.2, which takes the underdamped branch.
    const double w = std::sqrt(s.stiffness / s.mass);
    const double z = s.damping / (2 * std::sqrt(s.stiffness * s.mass));
    if (t <= 0)
        return 0;
    // At a ratio of 1 the other two forms divide by zero (wd, or r1 - r2), so a narrow band around
    // it gets the critical form.
    if (std::abs(z - 1) < 1e-9)
        return 1 - std::exp(-w * t) * (1 + w * t);
    if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        return 1 - std::exp(-z * w * t) * (std::cos(wd * t) + (z * w / wd) * std::sin(wd * t));
    }
    // The two decay rates are both negative, r1 the slower. At t = 0 the two terms of the answer
    // add up to -1, so the response starts at 0.
    const double r1 = -w * (z - std::sqrt(z * z - 1));
    const double r2 = -w * (z + std::sqrt(z * z - 1));
    return 1 + (r2 / (r1 - r2)) * std::exp(r1 * t) - (r1 / (r1 - r2)) * std::exp(r2 * t);
}

TEST(DesktopLyricsCinema, theSpringsStepResponseIsTheSharedOscillatorInEveryRegime)
{
    struct Case {
        const char* name;
        Cinema::Spring spring;
    };
    // With stiffness 100 and mass 1 critical damping is 20. An offset of 1e-7 stays outside the
    // 1e-9 band above, so these two rows use the underdamped and overdamped forms where they are
    // numerically hardest: just over critical, the coefficients are about 1100 in size and nearly
    // cancel. The last row has a ratio of about 2.12.
    const Case cases[] = {
        {"line spring", Cinema::lineSpring},
        {"depth spring", Cinema::depthSpring},
        {"loose", {100, 4, 1}},
        {"just under critical", {100, 20 * (1 - 1e-7), 1}},
        {"just over critical", {100, 20 * (1 + 1e-7), 1}},
        {"stiff and heavy, overdamped", {400, 120, 2}},
    };
    for (const Case& c : cases) {
        // Time 0 covers the early return, and 0.533 is the time at which the line spring settles
        // to 0.005.
        for (const double t : {0.0, 0.001, 0.05, 0.2, 0.533, 1.0, 3.0}) {
            EXPECT_NEAR(c.spring.stepResponse(t), statedStepResponse(c.spring, t), 1e-9)
                << c.name << " at " << t;
        }
    }
    // Both springs are the interface's oscillator at their response, ratio 1.
    const auto sameShape = [](Cinema::Spring s, double response) {
        // Frequency and ratio together fix the step response, so agreement of these two fields is
        // enough to call the springs the same.
        const SpringOscillator::Shape physical = SpringOscillator::fromPhysical(s.stiffness, s.damping, s.mass);
        const SpringOscillator::Shape stated = SpringOscillator::fromResponse(response, 1.0);
        return std::abs(physical.angularFrequency - stated.angularFrequency) < 1e-12
            && std::abs(physical.dampingRatio - stated.dampingRatio) < 1e-12;
    };
    EXPECT_TRUE(sameShape(Cinema::lineSpring, 0.45));
    EXPECT_TRUE(sameShape(Cinema::depthSpring, 0.55));
}

TEST(DesktopLyricsCinema, settleSecondsIsTheLastMillisecondOutsideTheTolerancePlusOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Cinema::Spring spring;
        double tolerance;
        double seconds;
    };
    // Times are counted in whole milliseconds from 0.001 to 5.0. At a tolerance of 1.0 the start,
    // a distance of 1 from the target, is not outside, which leaves the minimum. NaN gives the
    // same because comparisons with it are false. A negative tolerance leaves each sample outside
    // and runs to the limit.
    const Case cases[] = {
        {"a line", Cinema::lineSpring, 0.005, 0.533},
        {"its depth", Cinema::depthSpring, 0.005, 0.651},
        {"a line, closer", Cinema::lineSpring, 0.001, 0.662},
        {"the start is already within the whole way", Cinema::lineSpring, 1.0, 0.001},
        {"no number as the tolerance", Cinema::lineSpring, nan, 0.001},
        {"a negative tolerance is never met", Cinema::lineSpring, -0.1, 5.0},
        {"a spring still swinging after 5 s", {1, 0.01, 1}, 0.005, 5.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.spring.settleSeconds(c.tolerance), c.seconds, 1e-9) << c.name;

    // Underdamped it passes the target and swings back: the answer is the
    // last millisecond outside, not the first one inside.
    for (const Cinema::Spring spring : {Cinema::Spring{100, 4, 1}, Cinema::lineSpring, Cinema::Spring{100, 60, 1}}) {
        const double settle = spring.settleSeconds(0.005);
        // Away from both limits the answer comes from the motion itself, and the loop below has
        // milliseconds left to check.
        ASSERT_GT(settle, 0.1);
        ASSERT_LT(settle, 4.9);
        // One millisecond earlier the spring must still be outside, or the answer would be later
        // than needed.
        EXPECT_GT(std::abs(1 - spring.stepResponse(settle - 0.001)), 0.005) << spring.damping;
        for (int ms = int(std::lround(settle * 1000)) + 1; ms < 5000; ++ms)
            ASSERT_LE(std::abs(1 - spring.stepResponse(ms / 1000.0)), 0.005) << spring.damping << ", " << ms << " ms";
    }
    const Cinema::Spring loose{100, 4, 1};
    bool passedThroughEarlier = false;
    // With a ratio of 0.2 the first crossing comes near 0.18 s, while the swing needs about 2.6 s
    // to fade to 0.005. The response moves about 0.007 per millisecond there, so sampling each
    // millisecond hits the band of 0.01 around the target.
    for (int ms = 1; ms < 1000; ++ms)
        passedThroughEarlier = passedThroughEarlier || std::abs(1 - loose.stepResponse(ms / 1000.0)) <= 0.005;
    EXPECT_TRUE(passedThroughEarlier) << "the loose spring crosses its target long before it settles";

    // Constants no spring has answer within the sampled span.
    for (const Cinema::Spring odd : {Cinema::Spring{0, 1, 1}, Cinema::Spring{1, 1, 0}, Cinema::Spring{-5, 1, 1},
                                   Cinema::Spring{nan, nan, nan}}) {
        // Zero or negative stiffness, zero mass and NaN have no meaningful settling time, so just
        // the range is checked; the 1e-9 allows for rounding.
        const double settle = odd.settleSeconds(0.005);
        EXPECT_GE(settle, 0.001);
        EXPECT_LE(settle, 5.0 + 1e-9);
    }
}

TEST(DesktopLyricsCinema, aScenesTransitionCapNarrowsTheFrameRateRange)
{
    struct Case {
        int transitionMaxFPS;
        Cinema::FrameRate range;
    };
    // A positive cap c gives {min(30, c), c, c}: 24 gives 24 throughout, 60 gives 30, 60, 60. Zero
    // and negative values mean no cap and give the standard range, which differs from a cap of 30
    // in its lower end, 10 instead of 30.
    const Case cases[] = {
        {0, {10, 30, 30}}, {-5, {10, 30, 30}}, {INT_MIN, {10, 30, 30}}, {1, {1, 1, 1}}, {24, {24, 24, 24}},
        {30, {30, 30, 30}}, {60, {30, 60, 60}}, {120, {30, 120, 120}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cinema::FrameRate::forTransition(c.transitionMaxFPS), c.range) << c.transitionMaxFPS;
    EXPECT_EQ(Cinema::FrameRate::standard(), (Cinema::FrameRate{10, 30, 30}));
}

TEST(DesktopLyricsCinema, theWaitingDotsLightAtThirdsOfTheGap)
{
    struct Case {
        double lower;
        double upper;
        std::array<double, 3> times;
    };
    // The dots light at lower + i * (upper - lower) / 3 for i from 0 to 2, so the first lights at
    // once and none waits for the end. From 62.5 to 70 the step is 2.5. An empty gap lights the
    // three together.
    const Case cases[] = {
        {10, 13, {10, 11, 12}},
        {10, 10, {10, 10, 10}},
        {0, 1, {0, 1.0 / 3, 2.0 / 3}},
        {62.5, 70, {62.5, 65, 67.5}},
    };
    for (const Case& c : cases) {
        const std::array<double, 3> times = Cinema::dotLightTimes(c.lower, c.upper);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(times[i], c.times[i]) << c.lower << "..." << c.upper << ", dot " << i;
    }
}

} // namespace
} // namespace larkspin
