/*
 * Pins the numbers behind two gesture hints, mostly as tables of input and expected output. For
 * the swipe hint a signed charge is first reduced to an intensity and a direction, and those two
 * results feed the opacity, scale and glyph. For the volume display an optional level goes
 * straight into each function, with an empty level standing for nothing to show. The functions
 * keep no state between calls, so the rows of a table can be reordered or extended freely.
 */
#include "ui/chrome/SwipeHintPolicy.h"
#include "ui/chrome/VolumeHudPolicy.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace larkspin;

namespace {

// Goes in as a charge and as a level; both policies must treat it as nothing there, not let it
// spread into sizes and opacities.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Intensity is the charge without its sign, capped at 1. Opacity is 0.92 times that and scale runs
// from 0.55 to 1: a charge of 0.5 gives 0.46 and 0.55 + 0.45 * 0.5 = 0.775. The direction is the
// charge's sign, with zero and NaN counting as forward.
TEST(SwipeHintPolicy, ChargeSetsTheSideTheGlyphTheOpacityAndTheScale)
{
    const struct {
        double charge;
        int direction;
        const char* glyph;
        double opacity, scale;
    } cases[] = {
        {0, 1, "forward.fill", 0, 0.55}, // invisible, on the trailing side
        {-0.01, -1, "backward.fill", 0.01 * 0.92, 0.55 + 0.45 * 0.01},
        {0.5, 1, "forward.fill", 0.46, 0.775},
        {1, 1, "forward.fill", 0.92, 1},
        {1.7, 1, "forward.fill", 0.92, 1},
        {-3, -1, "backward.fill", 0.92, 1},
        {notANumber, 1, "forward.fill", 0, 0.55},
    };
    for (const auto& c : cases) {
        const double intensity = SwipeHintPolicy::intensity(c.charge, false);
        // The last argument is a flick's direction and is ignored while the flag is false: the
        // negative charges still give -1 although 1 is passed.
        const int direction = SwipeHintPolicy::direction(c.charge, false, 1);
        EXPECT_EQ(direction, c.direction) << c.charge;
        EXPECT_EQ(SwipeHintPolicy::glyph(direction), QString::fromLatin1(c.glyph)) << c.charge;
        EXPECT_NEAR(SwipeHintPolicy::opacity(intensity, 1), c.opacity, 1e-12) << c.charge;
        EXPECT_NEAR(SwipeHintPolicy::scale(intensity, false), c.scale, 1e-12) << c.charge;
        EXPECT_DOUBLE_EQ(SwipeHintPolicy::scale(intensity, true), 1) << c.charge << " under reduce motion";
    }
}

TEST(SwipeHintPolicy, AFlickHoldsItsOwnDirectionAtFullIntensity)
{
    // Released on a backward charge, committed forward: the flick goes forward.
    EXPECT_DOUBLE_EQ(SwipeHintPolicy::intensity(-0.2, true), 1);
    EXPECT_EQ(SwipeHintPolicy::direction(-0.2, true, 1), 1);
    EXPECT_EQ(SwipeHintPolicy::direction(0.9, true, -1), -1);
    // The second argument multiplies the result: 0.92 * 1 * 0.5 = 0.46.
    EXPECT_DOUBLE_EQ(SwipeHintPolicy::opacity(1, 0.5), 0.46);

    const struct {
        bool compact;
        double glyph, shadow, padding, travel;
    } forms[] = {{false, 15, 4, 14, 24}, {true, 11, 2, 8, 14}};
    for (const auto& f : forms) {
        const auto form = SwipeHintPolicy::form(f.compact);
        EXPECT_DOUBLE_EQ(form.glyphSize, f.glyph);
        EXPECT_DOUBLE_EQ(form.shadowRadius, f.shadow);
        EXPECT_DOUBLE_EQ(form.padding, f.padding);
        EXPECT_DOUBLE_EQ(SwipeHintPolicy::flickOffset(f.compact, 1), f.travel);
        // The same travel to the other side, so only the sign may differ.
        EXPECT_DOUBLE_EQ(SwipeHintPolicy::flickOffset(f.compact, -1), -f.travel);
    }
}

TEST(VolumeHudPolicy, LevelGivesGlyphFillAndEdge)
{
    using Level = VolumeHudPolicy::Level;
    const struct {
        Level level;
        const char* glyph;
        double fill;
        bool visible, atEdge;
    } cases[] = {
        {std::nullopt, "speaker.slash.fill", 0, false, false},
        {notANumber, "speaker.slash.fill", 0, false, false},
        {-0.1, "speaker.slash.fill", 0, true, true},
        {0, "speaker.slash.fill", 0, true, true},
        {0.01, "speaker.wave.1.fill", 0.01, true, false},
        {0.3399, "speaker.wave.1.fill", 0.3399, true, false},
        {0.34, "speaker.wave.2.fill", 0.34, true, false},
        {0.6699, "speaker.wave.2.fill", 0.6699, true, false},
        {0.67, "speaker.wave.3.fill", 0.67, true, false},
        {1, "speaker.wave.3.fill", 1, true, true},
        {1.2, "speaker.wave.3.fill", 1, true, true},
    };
    for (const auto& c : cases) {
        const QString name = c.level ? QString::number(*c.level) : QStringLiteral("none");
        EXPECT_EQ(VolumeHudPolicy::glyph(c.level), QString::fromLatin1(c.glyph)) << name.toStdString();
        EXPECT_DOUBLE_EQ(VolumeHudPolicy::fillFraction(c.level), c.fill) << name.toStdString();
        EXPECT_EQ(VolumeHudPolicy::isVisible(c.level), c.visible) << name.toStdString();
        EXPECT_EQ(VolumeHudPolicy::isAtEdge(c.level), c.atEdge) << name.toStdString();
    }
}

TEST(VolumeHudPolicy, MeterKeepsADotAndWidensAtAnEnd)
{
    // The fill never gets lower than the track is wide; above that it is the plain share, 78 * 0.5
    // = 39.
    EXPECT_DOUBLE_EQ(VolumeHudPolicy::fillHeight(5, 78, 0), 5) << "a round dot as tall as the track is wide";
    EXPECT_DOUBLE_EQ(VolumeHudPolicy::fillHeight(5, 78, 0.5), 39);
    EXPECT_DOUBLE_EQ(VolumeHudPolicy::fillHeight(5, 78, 1), 78);
    // At an edge a track of 5 gets a frame of 6.5. Reduce motion or a level between the ends
    // leaves the width as it is.
    EXPECT_DOUBLE_EQ(VolumeHudPolicy::trackFrameWidth(5, true, false), 6.5);
    EXPECT_DOUBLE_EQ(VolumeHudPolicy::trackFrameWidth(5, true, true), 5);
    EXPECT_DOUBLE_EQ(VolumeHudPolicy::trackFrameWidth(8, false, false), 8);
}

// An empty level gives the pose the display enters from or leaves to, a middle level the resting
// pose, and either end a brief enlargement. Reduce motion removes every offset here, but its
// effect on scale differs by style: an empty leadingLane rests at 1 while lane and cover stay at
// 0.9.
TEST(VolumeHudPolicy, ScaleAndSlideByStyleLevelAndReduceMotion)
{
    using Style = VolumeHudPolicy::Style;
    using Level = VolumeHudPolicy::Level;
    const Level none;
    const Level middle = 0.5;
    const Level end = 1.0;
    const struct {
        Style style;
        Level level;
        bool reduce;
        double scale, offset;
    } cases[] = {
        {Style::lane, none, false, 0.9, 6},
        {Style::lane, middle, false, 1, 0},
        {Style::lane, end, false, 1.04, 0},
        {Style::lane, none, true, 0.9, 0}, // still grows in, does not slide
        {Style::lane, end, true, 1, 0},
        {Style::leadingLane, none, false, 0.9, -6},
        {Style::leadingLane, end, false, 1.04, 0},
        {Style::leadingLane, none, true, 1, 0},
        {Style::cover, none, false, 0.9, 0},
        {Style::cover, 0.0, false, 1.04, 0},
        {Style::cover, none, true, 0.9, 0},
        {Style::cover, end, true, 1, 0},
        {Style::band, none, false, 0.92, 0},
        {Style::band, -0.1, true, 1.05, 0}, // the band pops even under reduce motion
        {Style::band, middle, false, 1, 0},
    };
    for (const auto& c : cases) {
        // -9 only labels an empty level in a failure message; it is not passed to the policy.
        EXPECT_DOUBLE_EQ(VolumeHudPolicy::scale(c.style, c.level, c.reduce), c.scale)
            << int(c.style) << " " << c.level.value_or(-9) << " " << c.reduce;
        EXPECT_DOUBLE_EQ(VolumeHudPolicy::horizontalOffset(c.style, c.level, c.reduce), c.offset)
            << int(c.style) << " " << c.level.value_or(-9) << " " << c.reduce;
    }
}

// The shorter side decides, and from 90 up the larger track and glyph are used: 89.9 gives 6 and
// 10, 90 gives 8 and 12. A negative width becomes a side of 0. Track height and spacing scale with
// the side, 60 and 9.6 for a side of 120.
TEST(VolumeHudPolicy, CoverMeasuresItsShorterSide)
{
    const struct {
        double width, height;
        double side, track, glyph;
    } cases[] = {
        {89.9, 89.9, 89.9, 6, 10},
        {90, 90, 90, 8, 12},
        {200, 89.9, 89.9, 6, 10}, // not square: the shorter side
        {120, 300, 120, 8, 12},
        {-5, 40, 0, 6, 10},
    };
    for (const auto& c : cases) {
        const auto cover = VolumeHudPolicy::cover(c.width, c.height);
        EXPECT_DOUBLE_EQ(cover.side, c.side) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(cover.trackWidth, c.track) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(cover.glyphSize, c.glyph) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(cover.trackHeight, c.side * 0.5);
        EXPECT_DOUBLE_EQ(cover.spacing, c.side * 0.08);
    }
}
