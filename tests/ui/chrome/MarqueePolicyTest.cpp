/*
 * Checks the marquee's arithmetic without a controller, a font or a clock. The functions tested
 * follow a configuration on its way to the screen: what work a change needs, whether the text
 * overflows, where its copies and fades lie, and how a loop or a bounce is timed. All of them are
 * pure, so each case builds its inputs afresh and compares one result. The tests depend on a few
 * defaults of MarqueeConfiguration, since a case counts as a change only if it sets a value other
 * than the default.
 */
#include "ui/chrome/MarqueeConfiguration.h"
#include "ui/chrome/MarqueePolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

using namespace larkspin;
using namespace larkspin::MarqueePolicy;

namespace {

MarqueeConfiguration base()
{
    MarqueeConfiguration c;
    c.text = QStringLiteral("A song title");
    c.color = Qt::white;
    return c;
}

// Fills the plan by position, so the arguments must stay in the order of ApplyPlan's own members.
ApplyPlan plan(bool m, bool p, bool r, bool l) { return { m, p, r, l }; }

// 300 points of text in a width of 200: it scrolls as it stands, so a test can switch off one
// condition and see that condition alone decide.
LayoutInputs overflowingLoop()
{
    LayoutInputs in;
    in.width = 200;
    in.height = 20;
    in.textWidth = 300;
    in.lineHeight = 16;
    in.hasText = true;
    in.animated = true;
    in.spacing = 26;
    in.gapFollowsWidth = true;
    in.edgeFade = 12;
    return in;
}

} // namespace

// The last two flags are never both set in this table: where a change calls for the third, the
// fourth is left out. The row with colour and animated shows it, as colour alone would have set
// the fourth.
TEST(MarqueePolicy, ApplyDoesOnlyTheWorkAChangeNeeds)
{
    struct Case {
        const char* name;
        std::function<void(MarqueeConfiguration&)> change;
        ApplyPlan expected;
    };
    const Case cases[] = {
        { "identical", [](auto&) {}, plan(false, false, false, false) },
        { "text", [](auto& c) { c.text = QStringLiteral("Another"); }, plan(true, true, true, false) },
        { "font", [](auto& c) { c.font.setPixelSize(31); }, plan(true, true, true, false) },
        { "colour", [](auto& c) { c.color = Qt::red; }, plan(false, true, false, true) },
        { "colour and animated", [](auto& c) { c.color = Qt::red; c.animated = false; }, plan(false, true, true, false) },
        { "animated", [](auto& c) { c.animated = false; }, plan(false, false, true, false) },
        { "speed", [](auto& c) { c.speed = 60; }, plan(false, false, false, true) },
        { "spacing", [](auto& c) { c.spacing = 10; }, plan(false, false, false, true) },
        { "gap rule", [](auto& c) { c.gapFollowsWidth = false; }, plan(false, false, false, true) },
        { "start delay", [](auto& c) { c.startDelay = 2; }, plan(false, false, false, true) },
        { "edge fade", [](auto& c) { c.edgeFade = 8; }, plan(false, false, false, true) },
        { "static fade", [](auto& c) { c.staticTrailingFadeFraction = 0.2; }, plan(false, false, false, true) },
        { "bounces", [](auto& c) { c.bounces = true; }, plan(false, false, false, true) },
        { "end hold", [](auto& c) { c.endHold = 3; }, plan(false, false, false, true) },
        // A NaN never equals anything, so the same NaN configuration is a change every time.
        { "NaN speed", [](auto& c) { c.speed = std::numeric_limits<double>::quiet_NaN(); }, plan(false, false, false, true) },
    };
    for (const auto& c : cases) {
        auto previous = base();
        auto next = base();
        c.change(next);
        EXPECT_EQ(planApply(&previous, next), c.expected) << c.name;
    }
    // With no earlier configuration the plan is the same as for a new text.
    EXPECT_EQ(planApply(nullptr, base()), plan(true, true, true, false)) << "first configuration";

    auto nan = base();
    nan.edgeFade = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);
    // Even the same object compared with itself counts as changed, because equality goes through
    // the NaN member. It has to stay at the cheap plan, since this repeats on every apply.
    EXPECT_EQ(planApply(&nan, nan), plan(false, false, false, true)) << "NaN against itself";
}

// The excess must be greater than one point: 201 in 200 fits, 201.5 does not. A width of 0, as
// before the first layout, never overflows.
TEST(MarqueePolicy, OverflowNeedsTextAWidthAndMoreThanOnePointToSpare)
{
    struct Case {
        bool hasText;
        double width, textWidth;
        bool expected;
    };
    const Case cases[] = {
        { true, 200, 200, false },
        { true, 200, 201, false },
        { true, 200, 201.5, true },
        { false, 200, 500, false },
        { true, 0, 500, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(overflows(c.hasText, c.width, c.textWidth), c.expected) << c.width << " " << c.textWidth;
}

TEST(MarqueePolicy, GapAndFadeFollowTheWidth)
{
    // When the gap follows the width, 200 gives 180, but it never drops below the spacing: a width
    // of 20 gives 26.
    EXPECT_DOUBLE_EQ(gap(26, true, 200), 180);
    EXPECT_DOUBLE_EQ(gap(26, true, 20), 26);
    EXPECT_DOUBLE_EQ(gap(26, false, 200), 26);
    // A fade takes at most a third of the width, 60 / 3 = 20, so two of them always leave a clear
    // middle.
    EXPECT_DOUBLE_EQ(fadeWidth(30, 60), 20);
    EXPECT_DOUBLE_EQ(fadeWidth(12, 200), 12);
}

TEST(MarqueePolicy, LoopingLayoutShowsBothCopiesAndFadesBothEdges)
{
    auto in = overflowingLoop();
    const auto l = layout(in);
    EXPECT_TRUE(l.scrolling);
    // The line is centred in the height: (20 - 16) / 2 = 2.
    EXPECT_DOUBLE_EQ(l.y, 2);
    EXPECT_DOUBLE_EQ(l.gap, 180);
    // Each copy's frame is 2 points wider than its text. The second starts at 300 + 180 = 480,
    // counted from the text's width and not the frame's, so that moving by one text and gap lands
    // it where the first began.
    EXPECT_EQ(l.leadingFrame, QRectF(0, 0, 302, 16));
    EXPECT_EQ(l.trailingFrame, QRectF(480, 0, 302, 16));
    EXPECT_TRUE(l.trailingVisible);
    // Two texts and one gap: 300 + 180 + 300.
    EXPECT_DOUBLE_EQ(l.scrollWidth, 780);
    EXPECT_EQ(l.fade.kind, FadeKind::bothEdges);
    EXPECT_DOUBLE_EQ(l.fade.locations[1], 12.0 / 200);
    EXPECT_DOUBLE_EQ(l.fade.locations[2], 1 - 12.0 / 200);
    EXPECT_EQ(l.fade.alphas, (std::array<double, 4> { 0, 1, 1, 0 }));

    in.edgeFade = 0;
    EXPECT_EQ(layout(in).fade.kind, FadeKind::none) << "no fade: clipped hard while scrolling";

    // Centring would give (10 - 16) / 2 = -3, which is raised to 0.
    in.height = 10; // a line taller than the view sits at the top, not above it
    EXPECT_DOUBLE_EQ(layout(in).y, 0);
}

// The trailing fade marks text that is cut off, so it appears only when text overflows and stands
// still. Text that fits, or no text, gets none even when a fraction is set.
TEST(MarqueePolicy, StillTextHidesTheTrailingCopyAndFadesOnlyWhenAsked)
{
    struct Case {
        const char* name;
        std::function<void(LayoutInputs&)> change;
        FadeKind fade;
    };
    const Case cases[] = {
        { "not animated", [](auto& in) { in.animated = false; }, FadeKind::none },
        { "reduce motion", [](auto& in) { in.reduceMotion = true; }, FadeKind::none },
        { "not animated, trailing fade", [](auto& in) { in.animated = false; in.staticTrailingFadeFraction = 0.25; }, FadeKind::trailingEdge },
        { "fits, trailing fade", [](auto& in) { in.textWidth = 150; in.staticTrailingFadeFraction = 0.25; }, FadeKind::none },
        { "empty, trailing fade", [](auto& in) { in.hasText = false; in.animated = false; in.staticTrailingFadeFraction = 0.25; }, FadeKind::none },
    };
    for (const auto& c : cases) {
        auto in = overflowingLoop();
        c.change(in);
        const auto l = layout(in);
        EXPECT_FALSE(l.scrolling) << c.name;
        EXPECT_FALSE(l.trailingVisible) << c.name;
        EXPECT_DOUBLE_EQ(l.scrollWidth, in.textWidth + 2) << c.name;
        EXPECT_EQ(l.fade.kind, c.fade) << c.name;
    }
    auto in = overflowingLoop();
    in.animated = false;
    in.staticTrailingFadeFraction = 0.25;
    const auto fade = layout(in).fade;
    // The fraction is measured from the right edge: 1 - 0.25.
    EXPECT_DOUBLE_EQ(fade.locations[1], 0.75);
    EXPECT_EQ(fade.alphas, (std::array<double, 4> { 1, 1, 0, 0 }));
}

TEST(MarqueePolicy, BounceScrollsWithoutTheSecondCopy)
{
    auto in = overflowingLoop();
    in.bounces = true;
    const auto l = layout(in);
    EXPECT_TRUE(l.scrolling);
    EXPECT_FALSE(l.trailingVisible);
    // One text and its 2 extra points, with no gap, though both edges still fade.
    EXPECT_DOUBLE_EQ(l.scrollWidth, 302);
    EXPECT_EQ(l.fade.kind, FadeKind::bothEdges);
}

TEST(MarqueePolicy, LoopMovesOneTextAndGapAtLeastOnePointASecond)
{
    const auto l = loop(201.5, 180, 30, 0.55);
    EXPECT_DOUBLE_EQ(l.distance, 381.5);
    EXPECT_DOUBLE_EQ(l.duration, 381.5 / 30);
    EXPECT_DOUBLE_EQ(l.delay, 0.55);
    // Speeds of 0 and 0.5 are both raised to 1 point a second, so 120 points take 120 s; a speed
    // of 0 would otherwise divide by zero.
    EXPECT_DOUBLE_EQ(loop(100, 20, 0, 0).duration, 120);
    EXPECT_DOUBLE_EQ(loop(100, 20, 0.5, 0).duration, 120);
}

// A loop of 300 points in 10 s, after a 550 ms delay, in 2-point steps: a
// step every 66.7 ms, and the next pass right after the last step of one.
TEST(MarqueePolicy, ALoopStepsInWholeStepsAndPassesOnWithNoRest)
{
    struct Case {
        const char* what;
        double elapsedMs;
        LoopStep expected;
    };
    // The expected pairs are an offset and a wait in whole milliseconds, rounded up so that a wake
    // never comes before its step. At 5010 ms into a pass 75 steps are done, hence -150; the 76th
    // is due at 5066.7, which leaves 56.7 and so 57. Time is taken modulo the cycle, so 30070
    // gives the same pair as 70.
    const Case cases[] = {
        {"at the restart it rests through the delay", 0, {0, 550}},
        {"late in the delay it waits for what is left", 549.5, {0, 1}},
        {"the delay's end is the first step's start", 550, {0, 67}},
        {"one step in", 550 + 70, {-2, 64}},
        {"mid-pass", 550 + 5010, {-150, 57}},
        {"the last step of a pass waits only for the cycle's end", 550 + 9990, {-298, 10}},
        {"the next pass moves on at once, from 0", 550 + 10000, {0, 67}},
        {"passes later it keeps the same beat", 550 + 30070, {-2, 64}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loopStep(c.elapsedMs, 550, 300, 10000, 2), c.expected) << c.what;
    }
}

TEST(MarqueePolicy, ALoopOfNothingStandsStill)
{
    // A distance, cycle or step that is not above zero, or an elapsed time that is NaN, gives
    // offset 0. The wait is 1 and not 0, so a caller that sleeps for it still lets time pass.
    for (const auto& [distance, cycle, step] :
         {std::tuple{0.0, 1000.0, 2.0}, {300.0, 0.0, 2.0}, {300.0, 1000.0, 0.0}, {-5.0, 1000.0, 2.0}}) {
        EXPECT_EQ(loopStep(5000, 0, distance, cycle, step), (LoopStep{0, 1}));
    }
    EXPECT_EQ(loopStep(std::numeric_limits<double>::quiet_NaN(), 0, 300, 1000, 2), (LoopStep{0, 1}));
}

TEST(MarqueePolicy, BounceHoldsEasesAndTravelsAtLeastOneSecond)
{
    // Overflow 10 at 30 points a second: a third of a second, raised to one.
    const auto b = bounce(210, 200, 30, 0.3, 1.2);
    EXPECT_DOUBLE_EQ(b.distance, 10);
    EXPECT_DOUBLE_EQ(b.travel, 1);
    EXPECT_DOUBLE_EQ(b.hold, 1.2);
    // One cycle is hold, travel out, hold, travel back: 4.4 s. The key times are the running sums
    // 1.2, 2.2 and 3.4 divided by that total, and each pairs with the position at the same index.
    EXPECT_DOUBLE_EQ(b.total, 1.2 + 1 + 1.2 + 1);
    EXPECT_EQ(b.values, (std::array<double, 5> { 0, 0, -10, -10, 0 }));
    EXPECT_DOUBLE_EQ(b.keyTimes[1], 1.2 / 4.4);
    EXPECT_DOUBLE_EQ(b.keyTimes[2], 2.2 / 4.4);
    EXPECT_DOUBLE_EQ(b.keyTimes[3], 3.4 / 4.4);
    EXPECT_DOUBLE_EQ(b.keyTimes[4], 1);

    // An overflow of 300 at 30 a second takes 10 s, well above the one-second minimum, so the
    // speed decides here.
    const auto longer = bounce(500, 200, 30, 2, 0.5);
    EXPECT_DOUBLE_EQ(longer.travel, 10);
    EXPECT_DOUBLE_EQ(longer.hold, 2) << "a longer start delay opens the cycle";
}

// The difference counts in both directions and must exceed 0.75: 199.25 against 200 is exactly
// that and does not restart.
TEST(MarqueePolicy, OnlyWidthChangesOverThreeQuartersOfAPointRestart)
{
    EXPECT_FALSE(widthChangeRestarts(200.5, 200));
    EXPECT_FALSE(widthChangeRestarts(199.25, 200));
    EXPECT_TRUE(widthChangeRestarts(201, 200));
    EXPECT_TRUE(widthChangeRestarts(199, 200));
}
