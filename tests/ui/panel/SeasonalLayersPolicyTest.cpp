/*
 * Checks the functions that turn a seasonal plan, a player layout and a size into lists of
 * placements, each with a kind, a frame and named arguments. Most tests build a plan with
 * layersPlan, hand it to backLayer or frontLayer and compare exact frames, reading the pieces by
 * index or through findPlacement. Because frames are worked out from the size given, the edge
 * cases feed sizes just around the point where a length reaches zero, and NaN. The last test
 * covers the yes or no questions that decide whether a layer shows at all and whether it runs.
 */
#include "ui/panel/SeasonalLayersPolicy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace larkspin;
using namespace larkspin::SeasonalLayersPolicy;
using SeasonalPolicy::Season;
using SeasonalPolicy::Surface;

namespace {

// The result of plan is dereferenced unchecked, so use this only with a season and surface that
// have a plan. The false lets the plan run; the last test passes true instead and expects running
// to answer false.
SeasonalPolicy::Plan layersPlan(Season season, Surface surface)
{
    return *SeasonalPolicy::plan(season, surface, false);
}

// The seed is needed as well as the kind, since one layer can hold two confetti trickles, 42 on
// the left and 43 on the right. The pointer leads into the given vector, so the layer must outlive
// it. No match gives null.
const Placement* findPlacement(const std::vector<Placement>& layer, const char* kind, int seed)
{
    for (const Placement& p : layer) {
        if (p.kind == QLatin1String(kind) && p.args.value(QStringLiteral("seed")).toInt() == seed) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace

TEST(SeasonalLayersPolicy, BackLayerPiecesAndTheirFrames)
{
    const auto popover = backLayer(layersPlan(Season::newYear, Surface::popover), PlayerLayout::popover, 260, 400);
    ASSERT_EQ(popover.size(), 3u);
    EXPECT_EQ(popover[0].kind, QStringLiteral("goldBurst"));
    // The burst is centred on (18, 150) with a half size of 70, so it starts at x = -52 and partly
    // hangs off the left edge.
    EXPECT_EQ(popover[0].frame, QRectF(18 - 70, 150 - 70, 140, 140));
    EXPECT_EQ(popover[0].args.value(QStringLiteral("seed")).toInt(), 11);
    // The trickles' heights follow from the layer's: 400 - 90 = 310 on the left and 400 - 60 = 340
    // on the right.
    EXPECT_EQ(popover[1].frame, QRectF(1, 44, 12, 310));
    EXPECT_EQ(popover[2].frame, QRectF(249, 30, 10, 340));

    // The compact layout has no left trickle and a smaller burst at (16, 22).
    const auto compact = backLayer(layersPlan(Season::newYear, Surface::compact), PlayerLayout::compact, 340, 120);
    ASSERT_EQ(compact.size(), 2u);
    EXPECT_EQ(compact[0].frame, QRectF(16 - 55, 22 - 55, 110, 110));
    EXPECT_EQ(compact[0].args.value(QStringLiteral("seed")).toInt(), 5);
    EXPECT_EQ(compact[1].args.value(QStringLiteral("seed")).toInt(), 43);

    // Snow fills the layer and keeps off the content's column.
    const auto snowy = backLayer(layersPlan(Season::christmas, Surface::popover), PlayerLayout::popover, 260, 400);
    ASSERT_EQ(snowy.size(), 1u);
    EXPECT_EQ(snowy[0].frame, QRectF(0, 0, 260, 400));
    // The column to avoid is inset by 24 on both sides, 260 - 48 = 212. It starts at 34 but keeps
    // the full height of 400, so it reaches past the layer's bottom.
    EXPECT_EQ(snowy[0].args.value(QStringLiteral("avoid")).toList().value(0).toRectF(), QRectF(24, 34, 212, 400));
    EXPECT_EQ(snowy[0].args.value(QStringLiteral("count")).toInt(), 46);
}

TEST(SeasonalLayersPolicy, SizesAreClampedAtZeroAtTheEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto newYear = layersPlan(Season::newYear, Surface::popover);
    // The left trickle is the height less 90 and the right one the height less 60, neither below
    // zero. At 61 the left is already 0 while the right still has 1; NaN must give 0 for both.
    const struct {
        double height, left, right;
    } confettiCases[] = {
        { 91, 1, 31 }, { 90, 0, 30 }, { 89, 0, 29 }, { 61, 0, 1 }, { 60, 0, 0 }, { 59, 0, 0 }, { nan, 0, 0 },
    };
    for (const auto& c : confettiCases) {
        const auto layer = backLayer(newYear, PlayerLayout::popover, 260, c.height);
        const Placement* left = findPlacement(layer, "confettiTrickle", 42);
        const Placement* right = findPlacement(layer, "confettiTrickle", 43);
        // A trickle without height stays in the list with an empty frame, so both must be found
        // even in the smallest layer.
        ASSERT_TRUE(left && right);
        EXPECT_EQ(left->frame.height(), c.left) << c.height;
        EXPECT_EQ(right->frame.height(), c.right) << c.height;
    }

    const auto christmas = layersPlan(Season::christmas, Surface::compact);
    // The lights lose 25 at each side, so 51 leaves 1 and 50 leaves nothing. Their inset and
    // height of 14 stay the same even when the width is zero.
    const struct {
        double width, lights;
    } lightCases[] = { { 51, 1 }, { 50, 0 }, { 49, 0 }, { 0, 0 }, { -10, 0 }, { nan, 0 } };
    for (const auto& c : lightCases) {
        const auto layer = frontLayer(christmas, PlayerLayout::compact, c.width);
        const Placement* lights = findPlacement(layer, "fairyLights", 13);
        ASSERT_TRUE(lights);
        EXPECT_EQ(lights->frame, QRectF(25, 0, c.lights, 14)) << c.width;
    }
    const auto snow = backLayer(layersPlan(Season::christmas, Surface::popover), PlayerLayout::popover, 40, -5);
    EXPECT_EQ(snow[0].frame, QRectF(0, 0, 40, 0));
    // 40 - 48 would be -8, so the column's width is held at 0, and its height follows the layer's,
    // which was held at 0 from -5.
    EXPECT_EQ(snow[0].args.value(QStringLiteral("avoid")).toList().value(0).toRectF(), QRectF(24, 34, 0, 0));
}

TEST(SeasonalLayersPolicy, FrontLayerDecoratesTheArtworkLayoutAndOnlyLightsTheOthers)
{
    // Joining the kinds checks number, order and kind in one comparison. An empty layer joins to
    // an empty text, which is what New Year gives in the popover.
    const auto kinds = [](const std::vector<Placement>& layer) {
        QStringList out;
        for (const Placement& p : layer) {
            out << p.kind;
        }
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(kinds(frontLayer(layersPlan(Season::christmas, Surface::artwork), PlayerLayout::artwork, 320)),
              QStringLiteral("snowField fairyLights baubleCluster"));
    EXPECT_EQ(kinds(frontLayer(layersPlan(Season::newYear, Surface::artwork), PlayerLayout::artwork, 320)),
              QStringLiteral("goldBurst confettiTrickle confettiTrickle goldBurst"));
    EXPECT_EQ(kinds(frontLayer(layersPlan(Season::christmas, Surface::popover), PlayerLayout::popover, 260)),
              QStringLiteral("fairyLights"));
    EXPECT_EQ(kinds(frontLayer(layersPlan(Season::newYear, Surface::popover), PlayerLayout::popover, 260)),
              QString());

    const auto artwork = frontLayer(layersPlan(Season::newYear, Surface::artwork), PlayerLayout::artwork, 320);
    EXPECT_EQ(artwork[0].frame, QRectF(-64, 40, 130, 130));
    EXPECT_EQ(artwork[2].frame, QRectF(303, 40, 14, 170));
    EXPECT_EQ(artwork[3].frame, QRectF(125, 10, 30, 30));
    const auto baubles = frontLayer(layersPlan(Season::christmas, Surface::artwork), PlayerLayout::artwork, 320);
    EXPECT_EQ(baubles[2].frame, QRectF(90, 0, 100, 34));
    EXPECT_EQ(baubles[1].args.value(QStringLiteral("seed")).toInt(), 5);
}

// The baubles keep their place unless the top-edge controls reach under it;
// then they end 6 before the controls, moving left to the rim's inset and
// narrowing past it, never to a negative width.
TEST(SeasonalLayersPolicy, BaublesHangClearOfTheTopControls)
{
    // The cluster's usual right end is 190 at width 320. Controls at 196 leave exactly the gap of
    // 6, so it stays; at 180 it must end at 174 and moves to 74. With controls at 104 it must end
    // at 98, so it stops at 25 and narrows to 73; at 20 no width is left.
    const struct {
        double width;
        std::optional<double> controlsLeft;
        QRectF frame;
    } cases[] = {
        {320, std::nullopt, QRectF(90, 0, 100, 34)},
        {320, 196, QRectF(90, 0, 100, 34)},
        {320, 180, QRectF(74, 0, 100, 34)},
        {286, 104, QRectF(25, 0, 73, 34)},
        {286, 20, QRectF(25, 0, 0, 34)},
    };
    const auto plan = layersPlan(Season::christmas, Surface::artwork);
    for (const auto& c : cases) {
        const auto layer = frontLayer(plan, PlayerLayout::artwork, c.width, c.controlsLeft);
        const auto bauble = std::find_if(layer.begin(), layer.end(),
                                         [](const Placement& p) { return p.kind == QLatin1String("baubleCluster"); });
        ASSERT_NE(bauble, layer.end()) << c.width;
        EXPECT_EQ(bauble->frame, c.frame) << c.width << " with controls at " << c.controlsLeft.value_or(-1);
        // The same frame must come from baubleFrame directly, so that the layer and a direct
        // caller agree.
        EXPECT_EQ(baubleFrame(c.width, c.controlsLeft), c.frame) << c.width;
    }
}

TEST(SeasonalLayersPolicy, WhichLayersShowAndWhenTheyRun)
{
    const auto plan = std::optional(layersPlan(Season::newYear, Surface::popover));
    const std::optional<SeasonalPolicy::Plan> noPlan;
    EXPECT_TRUE(backLayerShown(plan, PlayerLayout::popover, false));
    EXPECT_FALSE(backLayerShown(plan, PlayerLayout::artwork, false));
    EXPECT_FALSE(backLayerShown(plan, PlayerLayout::compact, true));
    EXPECT_FALSE(backLayerShown(noPlan, PlayerLayout::compact, false));
    EXPECT_TRUE(frontLayerShown(plan, false, false));
    EXPECT_FALSE(frontLayerShown(plan, false, true));
    EXPECT_FALSE(frontLayerShown(plan, true, false));
    EXPECT_FALSE(frontLayerShown(noPlan, false, false));

    // The header's gap needs both New Year and the popover surface; the next two lines change one
    // of them at a time.
    EXPECT_TRUE(headerGapShown(plan));
    EXPECT_FALSE(headerGapShown(layersPlan(Season::christmas, Surface::popover)));
    EXPECT_FALSE(headerGapShown(layersPlan(Season::newYear, Surface::compact)));
    // The limit of 44 itself fits, and NaN must count as not fitting.
    EXPECT_FALSE(headerBurstFits(43.9));
    EXPECT_TRUE(headerBurstFits(44));
    EXPECT_FALSE(headerBurstFits(std::numeric_limits<double>::quiet_NaN()));

    EXPECT_TRUE(running(plan, true));
    EXPECT_FALSE(running(plan, false));
    EXPECT_FALSE(running(SeasonalPolicy::plan(Season::newYear, Surface::popover, true), true));
    EXPECT_FALSE(running(noPlan, true));
}
