// The cinema renderer when the song, the movement or the one-line
// presentation moves its lines: who leaves, who rises in, and how fast.
#include "DesktopLyricsCinemaStage.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using testing::animationOn;
using testing::builtLines;
using testing::CinemaStage;
using testing::Fill;
using testing::Movement;
using DesktopLyricsCinema::FrameRate;

DesktopLyricsScene nextSong(const CinemaStage& stage, Movement movement, int maxFPS = 60)
{
    DesktopLyricsScene s = stage.scene(1, 14.5, true, movement);
    s.songKey = QStringLiteral("tide");
    for (LyricLine& line : s.lines) {
        line.text = line.text.toUpper();
    }
    s.transitionMaxFPS = maxFPS;
    return s;
}

// Holds on to the containers themselves, so that a test can still ask for their parent after the
// renderer has let go of their lines.
std::vector<LayerPtr> containersOf(const DesktopLyricsCinemaRenderer& renderer)
{
    std::vector<LayerPtr> containers;
    for (const auto& [index, line] : renderer.lineLayers()) {
        containers.push_back(line->container);
    }
    return containers;
}

// Neither movement animates the old lines. They stay until the new rasters arrive and are then
// removed in one step, with crossfade adding a 0.2 s fade on the stack as a whole.
TEST(DesktopLyricsCinemaSongChange, StillAndCrossfadeDropTheOldLinesAtOnce)
{
    struct Case {
        Movement movement;
        double fade; // 0: none
    };
    for (const Case c : {Case{Movement::still(), 0}, Case{Movement::crossfade(), 0.2}}) {
        CinemaStage stage;
        stage.show(stage.scene(2, 18.5, true, c.movement));
        const std::vector<LayerPtr> old = containersOf(stage.renderer);
        ASSERT_FALSE(old.empty());
        stage.advance(1);

        // Calls the renderer directly because the stage's own show would also settle, and the
        // state before the rasters arrive could not be seen.
        stage.renderer.show(nextSong(stage, c.movement));
        for (const LayerPtr& container : old) {
            EXPECT_NE(container->parent(), nullptr) << "the old song shows until the new one's rasters are made";
        }
        stage.settle();
        for (const LayerPtr& container : old) {
            EXPECT_EQ(container->parent(), nullptr) << int(c.movement.kind());
        }
        EXPECT_TRUE(stage.line(1)->raster.textBounds.isValid());
        const Animation* fade = animationOn(stage.renderer.layers().stack, "crossfade");
        if (c.fade > 0) {
            ASSERT_NE(fade, nullptr);
            EXPECT_DOUBLE_EQ(fade->duration, c.fade);
        } else {
            EXPECT_EQ(fade, nullptr);
        }
        // The stack holds the dots and the new song's lines only.
        EXPECT_EQ(stage.renderer.layers().stack->children().size(), 3 + stage.renderer.lineLayers().size());
    }
}

// Old and new lines overlap in time: the old ones fade for 0.3 s from the change, while the first
// new one starts to rise 0.15 s after it.
TEST(DesktopLyricsCinemaSongChange, FlowingLinesBlurAwayWhileTheNewSongRisesFromOneGapLower)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    const std::vector<LayerPtr> old = containersOf(stage.renderer);
    stage.advance(2);
    const double now = stage.media();
    stage.show(nextSong(stage, Movement::flow(Fill::sweep(30))));

    for (const LayerPtr& container : old) {
        ASSERT_NE(container->parent(), nullptr);
        const Animation* out = animationOn(container, "opacity");
        ASSERT_NE(out, nullptr);
        EXPECT_DOUBLE_EQ(out->to, 0);
        EXPECT_DOUBLE_EQ(out->begin, now);
        EXPECT_DOUBLE_EQ(out->duration, 0.3);
        EXPECT_EQ(out->curve, TimingCurve::easeIn());
        // The retire animation carries the removal: when it ends, its completion takes the
        // container out of the stack. It must last as long as the fade, or the line would vanish
        // early or linger unseen.
        const Animation* retire = animationOn(container, "retire");
        ASSERT_NE(retire, nullptr);
        EXPECT_DOUBLE_EQ(retire->duration, 0.3);
        // The model value is already 0, so the line stays hidden if the fade is dropped before the
        // container is removed.
        EXPECT_DOUBLE_EQ(container->model.opacity, 0);
    }

    const DesktopLyricsStackShape shape{stage.metrics.currentLine, stage.metrics.lineCount};
    EXPECT_EQ(builtLines(stage.renderer), (QList<qint64>{0, 1, 2, 3, 4}));
    for (const auto& [index, line] : stage.renderer.lineLayers()) {
        const int distance = int(index - 1);
        const DesktopLyricsCinema::Slot slot{distance};
        const Animation* rise = animationOn(line->container, "position.y");
        // Distance 3 is the slot beyond the visible end of a five-line middle stack; its opacity
        // is 0, so a rise there would not be seen.
        if (distance > 2) {
            EXPECT_EQ(rise, nullptr) << "below the visible stack a line is only placed";
            continue;
        }
        ASSERT_NE(rise, nullptr) << index;
        // Positions grow upwards, so subtracting the gap starts the line lower than where it ends.
        EXPECT_NEAR(rise->from, line->container->model.positionY - stage.metrics.gapAfterNext, 1e-9) << index;
        // The delay spreads outwards from the active line: 0.15 s for it, 0.19 s for its
        // neighbours and 0.23 s two slots away.
        EXPECT_NEAR(rise->begin, now + 0.15 + 0.04 * std::abs(distance), 1e-9) << index;
        const Animation* grow = animationOn(line->container, "transform.scale");
        ASSERT_NE(grow, nullptr);
        // Each line grows from 94% of its own slot's scale, so a neighbour at 0.82 starts at
        // 0.7708.
        EXPECT_NEAR(grow->from, DesktopLyricsCinema::style(slot, shape).scale * 0.94, 1e-9) << index;
        const Animation* depth = animationOn(line->container, "transform.translation.z");
        ASSERT_NE(depth, nullptr);
        EXPECT_NEAR(depth->from,
                    DesktopLyricsCinema::depthTier(DesktopLyricsCinema::Slot{distance + 1}).zOffset
                        * stage.metrics.scale,
                    1e-9)
            << "the depth of the slot below, line " << index;
        const Animation* show = animationOn(line->container, "opacity");
        ASSERT_NE(show, nullptr);
        EXPECT_DOUBLE_EQ(show->from, 0);
    }

    // 0.35 s is just past the 0.3 s retirement, so the completions have run by now.
    stage.advance(0.35);
    for (const LayerPtr& container : old) {
        EXPECT_EQ(container->parent(), nullptr) << "retired";
    }
}

// A positive cap becomes the top of the range, and a cap of zero or below gives 10 to 30 instead
// of being used as a rate. The old line's fade and the new line's rise have to carry the same
// range.
TEST(DesktopLyricsCinemaSongChange, TheSongsFrameRateCapLimitsItsTransition)
{
    struct Case {
        int maxFPS;
        FrameRate rate;
    };
    for (const Case c : {Case{24, {24, 24, 24}}, Case{0, {10, 30, 30}}, Case{-5, {10, 30, 30}},
                         Case{120, {30, 120, 120}}}) {
        CinemaStage stage;
        stage.show(stage.scene(2, 18.5));
        const std::vector<LayerPtr> old = containersOf(stage.renderer);
        stage.advance(2);
        stage.show(nextSong(stage, Movement::flow(Fill::sweep(30)), c.maxFPS));
        const Animation* out = animationOn(old.front(), "opacity");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->frameRate, c.rate) << c.maxFPS;
        const Animation* rise = animationOn(stage.line(1)->container, "position.y");
        ASSERT_NE(rise, nullptr);
        EXPECT_EQ(rise->frameRate, c.rate) << c.maxFPS;
    }
}

// The perspective belongs to the stack and so acts on every line in it. It has to change in the
// same step as the lines, or the old flowing lines would be drawn flat while the new rasters are
// still being made.
TEST(DesktopLyricsCinemaSongChange, LeavingFlowKeepsTheOldLinesUntilTheNewDepthsRastersArrive)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    const std::vector<LayerPtr> old = containersOf(stage.renderer);
    const QMatrix4x4 perspective = stage.renderer.layers().stack->sublayerTransform;
    ASSERT_FALSE(perspective.isIdentity());

    stage.renderer.show(stage.scene(2, 18.5, true, Movement::focus()));
    // Compares the layer objects themselves, so rebuilding equal-looking lines at this point would
    // fail.
    EXPECT_EQ(containersOf(stage.renderer), old);
    EXPECT_EQ(stage.renderer.layers().stack->sublayerTransform, perspective);

    stage.settle();
    EXPECT_TRUE(stage.renderer.layers().stack->sublayerTransform.isIdentity());
    EXPECT_EQ(builtLines(stage.renderer), QList<qint64>{2});
    for (const LayerPtr& container : old) {
        EXPECT_EQ(container->parent(), nullptr);
    }
    const Animation* fade = animationOn(stage.renderer.layers().stack, "crossfade");
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->duration, 0.3);
    // Flat rasters are a plain scale's.
    EXPECT_DOUBLE_EQ(stage.line(2)->raster.pixelsPerPoint, 1);
}

// The old line leaves in 0.28 s and the new one enters from 0.12 s to 0.64 s, so they overlap for
// 0.16 s. Both trade sharp for soft as they go: the leaving line blurs while it fades and the
// entering one sharpens while it appears.
TEST(DesktopLyricsCinemaSongChange, OneLineCrossfadesToTheNextAndRetiresTheOld)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5, true, Movement::focus()));
    // Shared ownership keeps the leaving line readable after the renderer has dropped it from its
    // line layers.
    const std::shared_ptr<DesktopLyricsLineLayer> leaving = stage.renderer.lineLayers().at(2);
    stage.advance(3.4);
    const double now = stage.media();
    stage.renderer.show(stage.scene(3, 22.0, true, Movement::focus()));
    EXPECT_EQ(builtLines(stage.renderer), QList<qint64>{3});

    // The layer is held by reference, so the leaving and entering lines must outlive the table.
    struct Expected {
        const LayerPtr& layer;
        const char* key;
        double from;
        double to;
        double begin;
        double duration;
        TimingCurve curve;
    };
    const DesktopLyricsLineLayer& entering = *stage.line(3);
    const double y = entering.container->model.positionY;
    const QList<Expected> expected{
        {leaving->container, "opacity", 1, 0, now, 0.28, TimingCurve::easeIn()},
        {leaving->sharp, "opacity", 1, 0, now, 0.28, TimingCurve::easeIn()},
        {leaving->soft, "opacity", 0, 1, now, 0.28, TimingCurve::easeIn()},
        {entering.container, "position.y", y - 6 * stage.metrics.scale, y, now + 0.12, 0.52, TimingCurve::easeOut()},
        {entering.container, "opacity", 0, 1, now + 0.12, 0.52, TimingCurve::easeOut()},
        {entering.sharp, "opacity", 0, 1, now + 0.12, 0.52, TimingCurve::easeOut()},
        {entering.soft, "opacity", 1, 0, now + 0.12, 0.52, TimingCurve::easeOut()},
    };
    for (const Expected& e : expected) {
        const Animation* a = animationOn(e.layer, e.key);
        ASSERT_NE(a, nullptr) << e.key;
        EXPECT_NEAR(a->from, e.from, 1e-9) << e.key;
        EXPECT_NEAR(a->to, e.to, 1e-9) << e.key;
        EXPECT_NEAR(a->begin, e.begin, 1e-9) << e.key;
        EXPECT_NEAR(a->duration, e.duration, 1e-9) << e.key;
        EXPECT_EQ(a->curve, e.curve) << e.key;
        EXPECT_EQ(a->frameRate, (FrameRate{30, 60, 60})) << e.key << ": the scene's transition range";
    }
    const Animation* retire = animationOn(leaving->container, "retire");
    ASSERT_NE(retire, nullptr);
    EXPECT_DOUBLE_EQ(retire->duration, 0.28);

    stage.advance(0.3);
    EXPECT_EQ(leaving->container->parent(), nullptr);
    // 0.7 s after the change in total, past the entering line's end at 0.64 s.
    stage.advance(0.4);
    EXPECT_DOUBLE_EQ(stage.shown(entering.container, u"opacity"), 1);
}

// A line of spaces gets no layer, yet it still becomes the shown index and still sends the old
// line away, so a blank line clears the stage instead of leaving the previous text up.
TEST(DesktopLyricsCinemaSongChange, OneLineToALineWithoutRasterOnlyFadesTheOld)
{
    CinemaStage stage;
    // Changed before the first scene is built, because each scene copies the stage's lines.
    stage.lines[3].text = QStringLiteral("   ");
    stage.show(stage.scene(2, 18.5, true, Movement::focus()));
    const std::shared_ptr<DesktopLyricsLineLayer> leaving = stage.renderer.lineLayers().at(2);
    stage.advance(3.4);
    stage.renderer.show(stage.scene(3, 22.0, true, Movement::focus()));
    EXPECT_TRUE(stage.renderer.lineLayers().empty());
    EXPECT_EQ(stage.renderer.shownIndex(), 3);
    ASSERT_NE(animationOn(leaving->container, "opacity"), nullptr);
    stage.advance(0.3);
    EXPECT_EQ(leaving->container->parent(), nullptr);
    EXPECT_EQ(stage.renderer.layers().stack->children().size(), 3u) << "only the dots";
}

// Turning the halo on changes how the rasters are made at the same moment as the song changes. The
// old lines must still retire with their animation, and the new ones must all carry the halo.
TEST(DesktopLyricsCinemaSongChange, ANewSongThatTurnsTheHaloOnStillLetsTheOldSongLeave)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    ASSERT_FALSE(stage.renderer.halo());
    const std::vector<LayerPtr> old = containersOf(stage.renderer);
    stage.advance(2);
    // Remembers where the log stood, so that the last check sees only entries made by the song
    // change.
    const qsizetype logged = stage.log.size();

    // Warm white on a white wallpaper needs the halo.
    DesktopLyricsScene next = nextSong(stage, Movement::flow(Fill::sweep(30)));
    next.wallpaper = DesktopLyricsColour{1, 1, 1};
    stage.show(next);
    ASSERT_TRUE(stage.renderer.halo());
    for (const LayerPtr& container : old) {
        EXPECT_NE(animationOn(container, "retire"), nullptr) << "the old song's lines blur away";
    }
    for (const auto& [index, line] : stage.renderer.lineLayers()) {
        EXPECT_TRUE(line->raster.halo) << index;
    }
    // Only the old song's lines and the new song's are in the stack.
    EXPECT_EQ(stage.renderer.layers().stack->children().size(),
              3 + old.size() + stage.renderer.lineLayers().size());
    // The lateness is 14.5 s minus the line's start at 14 s. The scene is shown once directly and
    // replayed when its rasters arrive, and that replay must not log again.
    EXPECT_EQ(stage.log.mid(logged).join(u'\n').toStdString(), "desktop: line 1 late=500ms")
        << "logged once, against the new song's clock";
}

} // namespace
} // namespace larkspin
