/*
 * Checks the rules that turn a scene and the stage's metrics into lines of text to draw: which
 * distances from the current line show, and the offset, opacity, size, colour and outline they
 * get. metricsOf() and sceneOf() build the input, and several tests run a table of cases through
 * one policy function. TextPolicy::lines() brings scene and metrics together, so the tests for the
 * ends of a song, for covering and for the reported line go through it. No state passes from one
 * test to another.
 */
#include "ui/desktoplyrics/DesktopLyricsTextPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

namespace TextPolicy = DesktopLyricsTextPolicy;
using Metrics = DesktopLyricsLayout::Metrics;
using Movement = DesktopLyricsEnergyPolicy::EffectiveMovement;

// Numbers of a 46-point stage whose current line's top lies 200 points down.
Metrics metricsOf(DesktopLyricsCurrentLine currentLine, DesktopLyricsLineCount lineCount)
{
    Metrics m;
    m.currentLine = currentLine;
    m.lineCount = lineCount;
    m.fontSize = 46;
    m.lineHeight = 55.2;
    m.gapToNext = 73.6;
    m.gapAfterNext = 59.8;
    // A stack with the current line on top has no slot above it, so its previous gap is 0. The
    // offset test relies on that 0 to reach the fallback to gapToNext.
    m.gapToPrevious = currentLine == DesktopLyricsCurrentLine::top ? 0 : 73.6;
    m.activeLineTop = 200;
    m.textCentreX = 640;
    m.maxTextWidth = 1000;
    return m;
}

// The active index is stored unchecked, so a test can ask for -1, before the first line, or for an
// index past the last one.
DesktopLyricsScene sceneOf(int lineCount, qint64 activeIndex)
{
    DesktopLyricsScene scene;
    scene.songKey = QStringLiteral("song");
    for (int i = 0; i < lineCount; ++i) {
        // Lines start four seconds apart, and each text carries its index, so a test can tell from
        // the text alone which line it got.
        scene.lines.append(LyricLine{QString::number(i), i * 4.0, QStringLiteral("line %1").arg(i), {}, {}});
    }
    scene.activeIndex = activeIndex;
    scene.movement = Movement::flow(DesktopLyricsEnergyPolicy::Fill::stepped());
    return scene;
}

TEST(DesktopLyricsTextPolicy, EachStackShapeShowsItsDistancesAndOneLineShowsOnlyTheCurrent)
{
    using enum DesktopLyricsCurrentLine;
    using enum DesktopLyricsLineCount;
    struct Case {
        DesktopLyricsCurrentLine currentLine;
        DesktopLyricsLineCount lineCount;
        bool oneLine;
        QList<int> distances;
    };
    // A middle stack spreads the line count evenly around 0, a top stack counts up from 0, and
    // oneLine overrides both: middle with five gives -2 to 2, or just 0 when oneLine is set.
    const Case cases[] = {
        {middle, three, false, {-1, 0, 1}},
        {top, three, false, {0, 1, 2}},
        {middle, five, false, {-2, -1, 0, 1, 2}},
        {top, five, false, {0, 1, 2, 3, 4}},
        {middle, five, true, {0}},
        {top, three, true, {0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextPolicy::distances(c.currentLine, c.lineCount, c.oneLine), c.distances)
            << int(c.currentLine) << " " << int(c.lineCount) << " " << c.oneLine;
    }
}

TEST(DesktopLyricsTextPolicy, OneLineAtATimeUnderFocusOrUnderACrossfadeOfTheFocusLayout)
{
    struct Case {
        Movement movement;
        DesktopLyricsMovement layout;
        bool oneLine;
    };
    // Focus means one line whatever the layout says, while a crossfade goes by the layout. Still
    // and flow keep the full stack even when the layout is focus.
    const Case cases[] = {
        {Movement::focus(), DesktopLyricsMovement::flow, true},
        {Movement::crossfade(), DesktopLyricsMovement::focus, true},
        {Movement::crossfade(), DesktopLyricsMovement::flow, false},
        {Movement::still(), DesktopLyricsMovement::focus, false},
        {Movement::flow(DesktopLyricsEnergyPolicy::Fill::stepped()), DesktopLyricsMovement::focus, false},
    };
    for (const Case& c : cases) {
        DesktopLyricsScene scene;
        scene.movement = c.movement;
        scene.layout = c.layout;
        EXPECT_EQ(TextPolicy::oneLine(scene), c.oneLine) << int(c.movement.kind()) << " " << int(c.layout);
    }
}

TEST(DesktopLyricsTextPolicy, LinesStepDownByTheGapsAndUpByThePreviousGap)
{
    const Metrics middle = metricsOf(DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::five);
    Metrics top = metricsOf(DesktopLyricsCurrentLine::top, DesktopLyricsLineCount::five);
    struct Case {
        const Metrics* metrics;
        int distance;
        double offset;
    };
    // Only the step next to the current line uses its own gap; the steps beyond it use
    // gapAfterNext. Distance 2 is 73.6 + 59.8 = 133.4, and distance 4 is 73.6 + 3 * 59.8 = 253.
    const Case cases[] = {
        {&middle, 0, 0},
        {&middle, 1, 73.6},
        {&middle, 2, 73.6 + 59.8},
        {&middle, -1, -73.6},
        {&middle, -2, -(73.6 + 59.8)},
        {&top, 4, 73.6 + 3 * 59.8},
        // No previous gap of its own: a line above takes the next line's.
        {&top, -1, -73.6},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(TextPolicy::offset(*c.metrics, c.distance), c.offset, 1e-9) << c.distance;
    }
    // Once the top stack has a previous gap of its own, that gap replaces the borrowed one: two
    // lines up is -(50 + 59.8) = -109.8.
    top.gapToPrevious = 50;
    EXPECT_NEAR(TextPolicy::offset(top, -2), -(50 + 59.8), 1e-9);
}

TEST(DesktopLyricsTextPolicy, EarlierLinesFadeMoreThanLaterOnesAndEveryTierShrinks)
{
    const Metrics m = metricsOf(DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::five);
    struct Case {
        int distance;
        double opacity;
        double fontSize;
    };
    // Size depends on the distance alone, opacity also on the side: lines at 1 and -1 are both 46
    // * 0.82 = 37.72 points, but 0.48 against 0.40 opaque. At distance 7 a line has no opacity
    // left yet still gets a size.
    const Case cases[] = {
        {0, 1.0, 46},
        {1, 0.48, 46 * 0.82},
        {-1, 0.40, 46 * 0.82},
        {2, 0.24, 46 * 0.72},
        {-2, 0.20, 46 * 0.72},
        {4, 0.10, 46 * 0.62},
        {7, 0.0, 46 * 0.58},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(TextPolicy::opacity(c.distance), c.opacity) << c.distance;
        EXPECT_DOUBLE_EQ(TextPolicy::fontSize(m, c.distance), c.fontSize) << c.distance;
    }
}

TEST(DesktopLyricsTextPolicy, OnlyLinesThatExistShowNearTheStartAndTheEndOfASong)
{
    const Metrics m = metricsOf(DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::five);
    // Keeps only the song indices, in the order lines() returned them, so the comparisons below
    // also check that order.
    const auto indices = [&](const DesktopLyricsScene& scene) {
        QList<qint64> out;
        for (const auto& line : TextPolicy::lines(scene, m)) {
            out.append(line.index);
        }
        return out;
    };
    EXPECT_EQ(indices(sceneOf(10, 4)), (QList<qint64>{2, 3, 4, 5, 6}));
    // Before the first line only the lines to come show, below the empty
    // current slot.
    EXPECT_EQ(indices(sceneOf(10, -1)), (QList<qint64>{0, 1}));
    EXPECT_EQ(indices(sceneOf(10, 9)), (QList<qint64>{7, 8, 9}));
    // With ten lines and active index 14, even the slot two above would be index 12, past the last
    // line at 9, so the stack is empty.
    EXPECT_EQ(indices(sceneOf(10, 14)), QList<qint64>());
    EXPECT_EQ(indices(sceneOf(0, 0)), QList<qint64>());

    // The result runs top to bottom: entry 0 is two lines above the current one, entry 2 is the
    // current line at activeLineTop, and entry 3 lies 73.6 below it.
    const auto lines = TextPolicy::lines(sceneOf(10, 4), m);
    EXPECT_EQ(lines[0].text, u"line 2"_qs);
    EXPECT_DOUBLE_EQ(lines[2].top, 200);
    EXPECT_DOUBLE_EQ(lines[3].top, 273.6);
    EXPECT_DOUBLE_EQ(lines[0].opacity, 0.20);
}

TEST(DesktopLyricsTextPolicy, ACoveredSceneShowsNothing)
{
    DesktopLyricsScene scene = sceneOf(10, 4);
    // The same song and index would fill the stack if uncovered, so the flag alone empties it.
    scene.covered = true;
    EXPECT_TRUE(TextPolicy::lines(scene, metricsOf(DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::three)).isEmpty());
}

TEST(DesktopLyricsTextPolicy, TheReportedLineIsTheCurrentOneElseTheNextOne)
{
    const Metrics m = metricsOf(DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::three);
    EXPECT_EQ(TextPolicy::reported(TextPolicy::lines(sceneOf(5, 2), m))->index, 2);
    // At active index -1 the slot at distance 0 has no line, so the one at distance 1, index 0, is
    // reported instead.
    EXPECT_EQ(TextPolicy::reported(TextPolicy::lines(sceneOf(5, -1), m))->index, 0);
    // Past the last line only earlier ones show: nothing of the text is current.
    EXPECT_EQ(TextPolicy::reported(TextPolicy::lines(sceneOf(5, 5), m)), std::nullopt);
    EXPECT_EQ(TextPolicy::reported({}), std::nullopt);
}

TEST(DesktopLyricsTextPolicy, TheTextIsWhiteUnlessItFollowsTheCoverAndACoverColourCame)
{
    const DesktopLyricsColour accent{0.8, 0.3, 0.1};
    const DesktopLyricsColour white{1, 1, 1};
    struct Case {
        DesktopLyricsTextColour rule;
        std::optional<DesktopLyricsColour> accent;
        DesktopLyricsColour colour;
    };
    const Case cases[] = {
        {DesktopLyricsTextColour::cover, accent, accent},
        {DesktopLyricsTextColour::vivid, accent, accent},
        {DesktopLyricsTextColour::white, accent, white},
        {DesktopLyricsTextColour::cover, std::nullopt, white},
        // Out-of-range channels are clamped, a channel that is not a number is 0.
        {DesktopLyricsTextColour::vivid, DesktopLyricsColour{1.4, -0.2, std::nan("")}, DesktopLyricsColour{1, 0, 0}},
    };
    for (const Case& c : cases) {
        DesktopLyricsScene scene;
        scene.textColour = c.rule;
        scene.accent = c.accent;
        EXPECT_EQ(TextPolicy::textColour(scene), c.colour) << int(c.rule);
    }
}

TEST(DesktopLyricsTextPolicy, TheOutlineStrengthensWithTheScrimAndStaysInRange)
{
    // Ordinary scrims are compared only with each other, which leaves the exact curve free to
    // change. The ends are fixed: far too large a scrim gives 1 and a negative one 0.
    EXPECT_LT(TextPolicy::outlineStrength(0.2), TextPolicy::outlineStrength(0.46));
    EXPECT_LT(TextPolicy::outlineStrength(0.46), TextPolicy::outlineStrength(0.55));
    EXPECT_DOUBLE_EQ(TextPolicy::outlineStrength(5), 1);
    EXPECT_DOUBLE_EQ(TextPolicy::outlineStrength(-1), 0);
    // A scrim that is not a number counts as 0.46, so the strength stays a usable number.
    EXPECT_DOUBLE_EQ(TextPolicy::outlineStrength(std::numeric_limits<double>::quiet_NaN()), TextPolicy::outlineStrength(0.46));
}

TEST(DesktopLyricsTextPolicy, NewLinesCrossfadeUnlessTheStageStandsStill)
{
    DesktopLyricsScene scene;
    scene.movement = Movement::still();
    // Zero seconds means the new lines replace the old ones without an animation.
    EXPECT_EQ(TextPolicy::crossfade(scene), 0);
    scene.movement = Movement::crossfade();
    EXPECT_EQ(TextPolicy::crossfade(scene), TextPolicy::crossfadeSeconds);
    scene.movement = Movement::focus();
    EXPECT_EQ(TextPolicy::crossfade(scene), TextPolicy::crossfadeSeconds);
}

} // namespace
} // namespace larkspin
