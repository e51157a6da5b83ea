// The cinema renderer's look: the wash and glow behind the text, the fill
// and dot colours, the halo, and the dimmed state, read from the layer tree.
#include "DesktopLyricsCinemaStage.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsColourRules.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using testing::animationOn;
using testing::CinemaStage;
using testing::Movement;

constexpr DesktopLyricsColour red{0.85, 0.2, 0.25};
// The two walls lie on either side of the point where the glow goes out: it shows at 0.2 and is
// off at 0.3.
constexpr DesktopLyricsColour darkWall{0.2, 0.2, 0.2};    // luma 0.2
constexpr DesktopLyricsColour lighterWall{0.3, 0.3, 0.3}; // luma 0.3

QList<double> alphas(const QList<QColor>& colours)
{
    QList<double> result;
    for (const QColor& colour : colours) {
        result << colour.alphaF();
    }
    return result;
}

void expectStops(const QList<QColor>& colours, const QColor& colour, double alpha, const char* what)
{
    ASSERT_EQ(colours.size(), 4) << what;
    // The four stops fall off in fixed proportion to the first. An alpha of 0.2 gives 0.2, 0.17,
    // 0.076 and 0. The last stop must keep the colour although it is transparent, so the fade does
    // not drift towards another hue.
    const QList<double> expected{alpha, 0.85 * alpha, 0.38 * alpha, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(colours[i].redF(), colour.redF(), 1e-3) << what << " stop " << i;
        EXPECT_NEAR(colours[i].greenF(), colour.greenF(), 1e-3) << what << " stop " << i;
        EXPECT_NEAR(colours[i].blueF(), colour.blueF(), 1e-3) << what << " stop " << i;
        EXPECT_NEAR(colours[i].alphaF(), expected[i], 1e-3) << what << " stop " << i;
    }
}

int lineAnimations(const DesktopLyricsCinemaRenderer& renderer)
{
    int count = 0;
    for (const auto& [index, line] : renderer.lineLayers()) {
        // Asks the line containers alone, so animations on the wash, the glow or the dimming do
        // not enter the count.
        count += int(desktopLyricsAnimationCount(*line->container));
    }
    return count;
}

bool anyGradientAnimated(const DesktopLyricsCinemaRenderer& renderer, const char* key)
{
    for (const auto& [index, line] : renderer.lineLayers()) {
        for (const auto& piece : line->pieces) {
            if (animationOn(piece.gradient, key)) {
                return true;
            }
        }
    }
    return false;
}

TEST(DesktopLyricsCinemaLook, TheWashTakesTheScrimStrengthWithinItsBoundsAndIsBlackWithoutAWallpaper)
{
    struct Case {
        double strength;
        double alpha;
    };
    // Strengths are held between 0.2 and 0.6, and 0.45 passes through unchanged. NaN compares
    // false with both bounds, so an ordinary clamp would let it through; here it must end at the
    // lower bound.
    for (const Case c : {Case{0.1, 0.2}, Case{0.45, 0.45}, Case{0.9, 0.6}, Case{NAN, 0.2}}) {
        CinemaStage stage;
        DesktopLyricsScene s = stage.scene(2, 18.5);
        s.scrimStrength = c.strength;
        s.accent = red;
        stage.show(s);
        expectStops(stage.renderer.layers().scrim->model.gradientColours, Qt::black, c.alpha, "scrim");
        // No wallpaper, no glow, even with an accent.
        EXPECT_DOUBLE_EQ(stage.renderer.layers().glow->model.opacity, 0) << c.strength;
        EXPECT_FALSE(stage.renderer.halo()) << "warm white reads on grey 0.5 under a wash";
    }
}

TEST(DesktopLyricsCinemaLook, AnAccentGlowsOnADarkWallpaperAndFadesWhenItTurnsLighter)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    // Each wait of a second outlasts the 0.6 s crossfade, so the next change starts from a settled
    // glow and the from values below are exactly 0 or 1.
    stage.advance(1);

    // A look change crossfades: the glow was off, so it takes its colours at
    // once and fades in.
    DesktopLyricsScene dark = stage.scene(2, 19.5);
    dark.wallpaper = darkWall;
    dark.accent = red;
    dark.scrimStrength = 0.2;
    stage.renderer.show(dark);
    const LayerPtr& glow = stage.renderer.layers().glow;
    expectStops(glow->model.gradientColours, DesktopLyricsCinemaMotion::drawn(red), 0.26, "glow");
    EXPECT_EQ(animationOn(glow, "colors"), nullptr);
    const Animation* in = animationOn(glow, "opacity");
    ASSERT_NE(in, nullptr);
    EXPECT_DOUBLE_EQ(in->from, 0);
    EXPECT_DOUBLE_EQ(in->to, 1);
    EXPECT_DOUBLE_EQ(in->duration, 0.6);
    // The wash over a wallpaper is a grey of a fifth of its luma.
    expectStops(stage.renderer.layers().scrim->model.gradientColours, QColor::fromRgbF(0.04f, 0.04f, 0.04f), 0.2,
                "scrim");

    stage.advance(1);
    DesktopLyricsScene lighter = stage.scene(2, 20.5);
    lighter.wallpaper = lighterWall;
    lighter.accent = red;
    stage.renderer.show(lighter);
    const Animation* out = animationOn(glow, "opacity");
    ASSERT_NE(out, nullptr);
    EXPECT_DOUBLE_EQ(out->from, 1);
    EXPECT_DOUBLE_EQ(out->to, 0);
    EXPECT_DOUBLE_EQ(out->duration, 0.6);
    // The model takes the final value at once while the animation covers the way there, so the
    // glow stays off when the animation ends.
    EXPECT_DOUBLE_EQ(glow->model.opacity, 0);

    // The glow colour went with it: dark again, the glow fades in afresh.
    stage.advance(1);
    DesktopLyricsScene again = stage.scene(2, 21.5);
    again.wallpaper = darkWall;
    again.accent = red;
    stage.renderer.show(again);
    const Animation* back = animationOn(glow, "opacity");
    ASSERT_NE(back, nullptr);
    EXPECT_DOUBLE_EQ(back->from, 0);
    EXPECT_EQ(animationOn(glow, "colors"), nullptr);

    // While it stays on, a new accent crossfades its colours instead.
    stage.advance(1);
    DesktopLyricsScene other = stage.scene(2, 22.4);
    other.wallpaper = darkWall;
    other.accent = DesktopLyricsColour{0.2, 0.4, 0.9};
    stage.renderer.show(other);
    const Animation* recolour = animationOn(glow, "colors");
    ASSERT_NE(recolour, nullptr);
    EXPECT_DOUBLE_EQ(recolour->duration, 0.6);
    // The crossfade starts from colours with the same alphas as its target, so the hue changes
    // while the glow's strength holds.
    EXPECT_EQ(alphas(recolour->fromColours), alphas(glow->model.gradientColours));
}

TEST(DesktopLyricsCinemaLook, TheFillAndDotsFollowTheTextColourRule)
{
    const std::optional<DesktopLyricsColour> vivid = DesktopLyricsCinema::vividSwatch(red);
    // The swatch must exist, because it is dereferenced below and because without one the vivid
    // rule would fall back to warm white.
    ASSERT_TRUE(vivid.has_value());
    const QColor warm = DesktopLyricsCinemaMotion::drawn(DesktopLyricsCinemaMotion::warmWhite);
    struct Case {
        DesktopLyricsTextColour rule;
        bool warmFill;
    };
    // White keeps the warm fill even with an accent present, while the other two rules must both
    // leave it.
    for (const Case c : {Case{DesktopLyricsTextColour::white, true}, Case{DesktopLyricsTextColour::vivid, false},
                         Case{DesktopLyricsTextColour::cover, false}}) {
        CinemaStage stage;
        DesktopLyricsScene s = stage.scene(2, 18.5);
        s.accent = red;
        s.textColour = c.rule;
        stage.show(s);
        const QColor fill = stage.renderer.fillColour();
        EXPECT_EQ(fill == warm, c.warmFill) << int(c.rule);
        if (c.rule != DesktopLyricsTextColour::cover) {
            // The dots take the vivid swatch whatever the fill.
            for (const LayerPtr& dot : stage.renderer.layers().dots) {
                EXPECT_EQ(dot->backgroundColour, DesktopLyricsCinemaMotion::drawn(*vivid)) << int(c.rule);
            }
        }
        // Every line's fill gradient carries the fill colour.
        for (const auto& [index, line] : stage.renderer.lineLayers()) {
            ASSERT_FALSE(line->pieces.isEmpty());
            EXPECT_EQ(line->pieces.first().gradient->model.gradientColours.first(), fill) << index;
        }
    }
}

TEST(DesktopLyricsCinemaLook, AnAccentWithoutASwatchKeepsWarmWhite)
{
    const DesktopLyricsColour grey{0.5, 0.5, 0.5};
    // An accent without hue yields neither a vivid nor a soft swatch, and this is what the loop
    // depends on: with nothing to draw from, each of the three rules must fall back to warm white
    // for the fill and the dots alike.
    ASSERT_FALSE(DesktopLyricsCinema::vividSwatch(grey).has_value());
    ASSERT_FALSE(DesktopLyricsCinema::softSwatch(grey).has_value());
    const QColor warm = DesktopLyricsCinemaMotion::drawn(DesktopLyricsCinemaMotion::warmWhite);
    for (const DesktopLyricsTextColour rule :
         {DesktopLyricsTextColour::cover, DesktopLyricsTextColour::vivid, DesktopLyricsTextColour::white}) {
        CinemaStage stage;
        DesktopLyricsScene s = stage.scene(2, 18.5);
        s.accent = grey;
        s.textColour = rule;
        stage.show(s);
        EXPECT_EQ(stage.renderer.fillColour(), warm) << int(rule);
        for (const LayerPtr& dot : stage.renderer.layers().dots) {
            EXPECT_EQ(dot->backgroundColour, warm) << int(rule);
        }
    }
}

TEST(DesktopLyricsCinemaLook, ANewFillCrossfadesTheLinesOnlyWhenTheyMove)
{
    struct Case {
        Movement movement;
        bool animated;
    };
    // Flow and crossfade animate the lines to a new fill colour. Focus and still swap it without
    // animation.
    for (const Case c : {Case{testing::Movement::flow(testing::Fill::sweep(30)), true},
                         Case{Movement::crossfade(), true}, Case{Movement::focus(), false},
                         Case{Movement::still(), false}}) {
        CinemaStage stage;
        stage.show(stage.scene(2, 18.5, true, c.movement));
        stage.advance(1);
        DesktopLyricsScene s = stage.scene(2, 19.5, true, c.movement);
        s.accent = red;
        s.textColour = DesktopLyricsTextColour::vivid;
        stage.renderer.show(s);
        const QColor fill = stage.renderer.fillColour();
        // Guards the test itself: if the accent left the fill at warm white, there would be no
        // change to crossfade and the animation check would say nothing.
        ASSERT_NE(fill, DesktopLyricsCinemaMotion::drawn(DesktopLyricsCinemaMotion::warmWhite));
        EXPECT_EQ(anyGradientAnimated(stage.renderer, "colour"), c.animated) << int(c.movement.kind());
        const DesktopLyricsLineLayer* current = stage.line(2);
        ASSERT_NE(current, nullptr);
        const QList<QColor> colours = current->pieces.first().gradient->model.gradientColours;
        ASSERT_EQ(colours.size(), 4);
        // The model already has the new colour in both kinds of case; the "colour" animation
        // affects what is shown on the way.
        EXPECT_EQ(colours[0], fill);
        EXPECT_EQ(colours[3].alphaF(), 0);
        const bool steady = !c.animated;
        // A line that stands still shows its blurred copy in the fill colour.
        EXPECT_EQ(current->soft->backgroundColour == fill, steady) << int(c.movement.kind());
    }
}

TEST(DesktopLyricsCinemaLook, TheSameLookAgainLeavesTheLinesAlone)
{
    CinemaStage stage;
    DesktopLyricsScene s = stage.scene(2, 18.5);
    s.accent = red;
    s.textColour = DesktopLyricsTextColour::vivid;
    s.scrimStrength = 0.1;
    stage.show(s);
    stage.advance(2);
    const int before = lineAnimations(stage.renderer);
    std::map<qint64, const DesktopLyricsLineLayer*> layers;
    for (const auto& [index, line] : stage.renderer.lineLayers()) {
        // Addresses are kept to tell whether a line was rebuilt. An index that was absent here
        // reads as null in the later lookup, so a newly made line fails the comparison as well.
        layers[index] = line.get();
    }

    // Another strength that clamps to the same wash: a look input changed,
    // the look did not.
    DesktopLyricsScene same = stage.scene(2, 20.5);
    same.accent = red;
    same.textColour = DesktopLyricsTextColour::vivid;
    // Both 0.1 and 0.15 are raised to the lower bound of 0.2, so the wash comes out identical.
    // Deciding on the raw inputs instead of the resulting look would start needless animations.
    same.scrimStrength = 0.15;
    stage.renderer.show(same);
    EXPECT_EQ(lineAnimations(stage.renderer), before);
    EXPECT_FALSE(anyGradientAnimated(stage.renderer, "colour"));
    for (const auto& [index, line] : stage.renderer.lineLayers()) {
        EXPECT_EQ(layers[index], line.get()) << index;
    }
}

TEST(DesktopLyricsCinemaLook, ALookWithoutCrossfadeChangesAtOnce)
{
    // Back from under windows the look is applied without animation.
    CinemaStage stage;
    DesktopLyricsScene dark = stage.scene(2, 18.5);
    dark.wallpaper = darkWall;
    dark.accent = red;
    stage.show(dark);
    ASSERT_DOUBLE_EQ(stage.renderer.layers().glow->model.opacity, 1);
    EXPECT_EQ(animationOn(stage.renderer.layers().glow, "opacity"), nullptr) << "a first scene does not fade";

    DesktopLyricsScene covered = stage.scene(2, 18.6);
    // Covering the stage ends the continuity with what was on screen, so the scene after it is the
    // one that must apply its look without a crossfade.
    covered.covered = true;
    stage.renderer.show(covered);
    stage.advance(1);

    DesktopLyricsScene lighter = stage.scene(2, 19.6);
    lighter.wallpaper = lighterWall;
    lighter.accent = red;
    lighter.textColour = DesktopLyricsTextColour::vivid;
    stage.show(lighter);
    const LayerPtr& glow = stage.renderer.layers().glow;
    const Animation* off = animationOn(glow, "opacity");
    ASSERT_NE(off, nullptr);
    // The glow still gets an animation, but one of a millisecond, which is over before it can be
    // seen as a fade. The wash and the gradients get none.
    EXPECT_DOUBLE_EQ(off->duration, 0.001);
    EXPECT_EQ(animationOn(stage.renderer.layers().scrim, "colors"), nullptr);
    EXPECT_EQ(animationOn(glow, "colors"), nullptr);
    EXPECT_FALSE(anyGradientAnimated(stage.renderer, "colour"));
    // The new scene also changes the fill, so the lines must already carry that colour in their
    // model.
    EXPECT_EQ(stage.line(2)->pieces.first().gradient->model.gradientColours.first(), stage.renderer.fillColour());
}

TEST(DesktopLyricsCinemaLook, AHaloFlipSetsTheLinesAgainAtTheCurrentLyricTime)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    ASSERT_FALSE(stage.renderer.halo());
    // Held, so that its replacement cannot take its address.
    const std::shared_ptr<DesktopLyricsLineLayer> before = stage.renderer.lineLayers().at(2);
    ASSERT_FALSE(before->raster.halo);
    stage.advance(1);

    // Warm white on a white wallpaper under a light wash reads poorly.
    DesktopLyricsScene white = stage.scene(2, 19.5);
    white.wallpaper = DesktopLyricsColour{1, 1, 1};
    // Nothing is waited for between this call and the checks, so the lines have to be replaced
    // within show itself.
    stage.renderer.show(white);
    EXPECT_TRUE(stage.renderer.halo());
    const DesktopLyricsLineLayer* after = stage.line(2);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before.get()) << "the line was set again";
    EXPECT_TRUE(after->raster.halo);
    for (const auto& [index, line] : stage.renderer.lineLayers()) {
        EXPECT_TRUE(line->raster.halo) << index;
    }
    // At 19.5 s, 1500 ms late counts back to 18.0. The line set again therefore joins at the
    // present moment of the song and neither restarts nor counts from the first show at 18.5.
    EXPECT_EQ(stage.log.last(), QStringLiteral("desktop: line 2 late=1500ms"));
    EXPECT_NEAR(stage.renderer.lyricTimeAt(stage.media()), 19.5, 1e-9);

    // And back: no halo, set once more.
    stage.advance(1);
    stage.renderer.show(stage.scene(2, 20.5));
    EXPECT_FALSE(stage.renderer.halo());
    EXPECT_FALSE(stage.line(2)->raster.halo);
}

TEST(DesktopLyricsCinemaLook, AFirstSceneThatNeedsTheHaloGetsItsRastersOffTheMainThread)
{
    for (const bool white : {false, true}) {
        CinemaStage stage;
        DesktopLyricsScene s = stage.scene(2, 18.5);
        if (white) {
            s.wallpaper = DesktopLyricsColour{1, 1, 1};
        }
        stage.renderer.show(s);
        // The order matters here: the queued rasters are finished first, then the marker is made,
        // and only then are events processed. An image made while handling those events would get
        // a higher number than the marker.
        stage.renderer.rasterQueue().waitForIdle();
        // Images are numbered as they are made: any made after this one was
        // made on the main thread by the replay.
        const QImage marker(1, 1, QImage::Format_RGBA8888_Premultiplied);
        QCoreApplication::processEvents();
        ASSERT_TRUE(stage.renderer.hasContent());
        EXPECT_EQ(stage.renderer.halo(), white);
        for (const auto& [index, line] : stage.renderer.lineLayers()) {
            EXPECT_EQ(line->raster.halo, white) << index;
            // The upper half of the cache key is the image's number and the lower half changes
            // when its pixels are modified, so the shift leaves just the order of creation.
            EXPECT_LT(line->raster.rows.first().image.cacheKey() >> 32, marker.cacheKey() >> 32)
                << "line " << index << (white ? " with" : " without") << " the halo was set on the main thread";
        }
    }
}

TEST(DesktopLyricsCinemaLook, DimmingGoesOnFromTheOpacityOnScreen)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    // The scenes are paused at the same lyric time, so dimming is the one thing that differs
    // between them.
    DesktopLyricsScene dimmed = stage.scene(2, 18.5, false);
    dimmed.dimmed = true;
    stage.renderer.show(dimmed);
    const LayerPtr& dim = stage.renderer.layers().dim;
    const Animation* down = animationOn(dim, "opacity");
    ASSERT_NE(down, nullptr);
    EXPECT_DOUBLE_EQ(down->from, 1);
    EXPECT_DOUBLE_EQ(down->to, 0.6);
    EXPECT_DOUBLE_EQ(down->duration, 0.4);

    stage.advance(0.2);
    const double halfway = stage.shown(dim, u"opacity");
    // Both bounds are strict. If the value already sat at 0.6 or 1, continuing from the screen and
    // starting from an end state would look the same.
    ASSERT_GT(halfway, 0.6);
    ASSERT_LT(halfway, 1);
    DesktopLyricsScene undimmed = stage.scene(2, 18.5, false);
    stage.renderer.show(undimmed);
    const Animation* up = animationOn(dim, "opacity");
    ASSERT_NE(up, nullptr);
    // Reversing half way must start from the value on screen. Starting from 0.6, where the first
    // animation was heading, would make the text jump darker before it brightens.
    EXPECT_NEAR(up->from, halfway, 1e-9);
    EXPECT_DOUBLE_EQ(up->to, 1);
    EXPECT_NEAR(stage.shown(dim, u"opacity"), halfway, 1e-9) << "no jump";
}

} // namespace
} // namespace larkspin
