// A song played through the cinema renderer under a ManualClock: what the
// layer tree shows and which animations run, read without a window.
#include "DesktopLyricsCinemaStage.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using testing::animationOn;
using testing::CinemaStage;
using testing::Fill;
using testing::Movement;

TEST(DesktopLyricsCinemaRenderer, AFirstSceneWaitsForItsRastersThenEntersAndLogsTheLine)
{
    CinemaStage stage;
    stage.renderer.show(stage.scene(2, 18.1234));
    EXPECT_FALSE(stage.renderer.hasContent()) << "the first paint waits for the rasters";
    EXPECT_TRUE(stage.log.isEmpty());

    stage.settle();
    ASSERT_TRUE(stage.renderer.hasContent());
    EXPECT_EQ(stage.renderer.shownIndex(), 2);
    // Five visible slots and one beyond each end, all inside the song.
    QList<qint64> built;
    for (const auto& [index, layer] : stage.renderer.lineLayers()) {
        built << index;
    }
    // The line layers sit in an ordered map, so the indices come out ascending and the list can be
    // compared as it is.
    EXPECT_EQ(built, (QList<qint64>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(stage.log, QStringList{QStringLiteral("desktop: line 2 late=123ms")});

    const LayerPtr& presence = stage.renderer.layers().presence;
    const Animation* entrance = animationOn(presence, "opacity");
    ASSERT_NE(entrance, nullptr);
    EXPECT_DOUBLE_EQ(entrance->duration, 0.35);
    const Animation* rise = animationOn(presence, "transform.translation.y");
    ASSERT_NE(rise, nullptr);
    // The offset is in scaled units, 6 times the stage's scale; the fade out sinks the stage to
    // the same offset.
    EXPECT_DOUBLE_EQ(rise->from, -6 * stage.metrics.scale);
    // The current line comes into focus.
    EXPECT_NE(animationOn(stage.line(2)->sharp, "opacity"), nullptr);
    // Past the 0.35 s of the entrance, so both the fade and the rise must be over and taken off
    // the layer, not merely resting at their end values.
    stage.advance(0.4);
    EXPECT_DOUBLE_EQ(stage.shown(presence, u"opacity"), 1);
    EXPECT_EQ(stage.renderer.layers().presence->animations().size(), 0u);
}

TEST(DesktopLyricsCinemaRenderer, ASceneBeforeTheFirstLayoutIsDrawnByIt)
{
    // The false leaves out the layout the stage is otherwise given, so the renderer has a scene
    // but no geometry to set it in.
    CinemaStage stage(false);
    stage.renderer.show(stage.scene(1, 14.5));
    // Settling here shows that the scene is not merely waiting for a batch: without a layout no
    // amount of waiting gives it content or bounds.
    stage.settle();
    EXPECT_FALSE(stage.renderer.hasContent());
    EXPECT_EQ(stage.renderer.textBounds(), std::nullopt);

    stage.renderer.layout(stage.metrics, 1);
    // A second settling is needed because rasters can be set only once the type size is known, and
    // they arrive later than the layout call.
    stage.settle();
    EXPECT_TRUE(stage.renderer.hasContent());
    EXPECT_EQ(stage.renderer.shownIndex(), 1);
    EXPECT_NE(animationOn(stage.renderer.layers().presence, "opacity"), nullptr) << "with its entrance";
}

TEST(DesktopLyricsCinemaRenderer, AnAdvanceSpringsEveryLineWithItsStaggerWithinTheCap)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    stage.advance(3.4);
    // Read before the scene is shown, since the begin times below are measured from the media time
    // at which the advance starts.
    const double now = stage.media();
    stage.renderer.show(stage.scene(3, 22.0));
    EXPECT_EQ(stage.renderer.shownIndex(), 3);

    struct Case {
        qint64 index;
        int distance;
    };
    for (const Case c : {Case{3, 0}, Case{4, 1}, Case{5, 2}, Case{6, 3}, Case{1, -2}}) {
        const DesktopLyricsLineLayer* line = stage.line(c.index);
        ASSERT_NE(line, nullptr) << c.index;
        const Animation* slide = animationOn(line->container, "position.y");
        if (c.index == 6) {
            // New to the stack: placed, not moved.
            EXPECT_EQ(slide, nullptr);
            continue;
        }
        ASSERT_NE(slide, nullptr) << c.index;
        EXPECT_NEAR(slide->begin, now + 0.04 * std::abs(c.distance), 1e-9) << c.index;
        EXPECT_NEAR(slide->duration, 0.533, 1e-9) << c.index;
        const Animation* depth = animationOn(line->container, "transform.translation.z");
        ASSERT_NE(depth, nullptr) << c.index;
        EXPECT_NEAR(depth->begin, slide->begin + 0.04, 1e-9);
        EXPECT_NEAR(depth->duration, 0.651, 1e-9);
        EXPECT_EQ(slide->frameRate, (DesktopLyricsCinema::FrameRate{30, 60, 60}));
    }
    // The line that was current dims its plain text under the fill as it springs up.
    ASSERT_NE(stage.line(2), nullptr);
    EXPECT_EQ(animationOn(stage.line(2)->pieces.first().base, "opacity"), nullptr);
    EXPECT_NE(animationOn(stage.line(3)->pieces.first().base, "opacity"), nullptr);
    EXPECT_TRUE(stage.log.last().startsWith(QStringLiteral("desktop: line 3 late=0ms")));

    // The line leaving through the top fades at once, without a stagger.
    const Animation* leaving = animationOn(stage.line(0)->container, "opacity");
    ASSERT_NE(leaving, nullptr);
    EXPECT_EQ(leaving->kind, Animation::Kind::basic);
    EXPECT_NEAR(leaving->begin, now, 1e-9);
    EXPECT_NEAR(leaving->duration, 0.3, 1e-9);

    // Every motion of the advance has ended a second later.
    stage.advance(1.0);
    for (const auto& [index, layer] : stage.renderer.lineLayers()) {
        EXPECT_EQ(animationOn(layer->container, "position.y"), nullptr) << index;
    }
    // The layer is still found after the fade, with an opacity of 0: being out of sight does not
    // take a line off the stack while it is within one slot of the visible ones.
    EXPECT_DOUBLE_EQ(stage.shown(stage.line(0)->container, u"opacity"), 0);
}

TEST(DesktopLyricsCinemaRenderer, ASecondAdvanceGoesOnFromWhereTheFirstHadTakenEachLine)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    stage.advance(3.4);
    stage.renderer.show(stage.scene(3, 22.0));
    // Stops 0.2 s into springs that last 0.533 s, so the lines are caught between their slots and
    // a restart from either end would show as a jump.
    stage.advance(0.2);

    std::map<qint64, double> before;
    for (const auto& [index, layer] : stage.renderer.lineLayers()) {
        // Takes the position on screen at this moment, not the model value, which would hide where
        // a running animation has brought the line.
        before[index] = stage.shown(layer->container, u"position.y");
    }
    // The clock is not advanced between the two readings, so a new spring must start exactly where
    // the old one stood, within 1e-6.
    stage.renderer.show(stage.scene(4, 40.0));
    stage.settle();
    for (const auto& [index, y] : before) {
        const DesktopLyricsLineLayer* line = stage.line(index);
        // A line that the second advance has taken off the stack has no position left to compare.
        if (!line) {
            continue;
        }
        EXPECT_NEAR(stage.shown(line->container, u"position.y"), y, 1e-6) << "line " << index << " jumped";
    }
}

TEST(DesktopLyricsCinemaRenderer, SmallCorrectionsBackwardsKeepTheClockAndLargeOnesRebuild)
{
    struct Case {
        double back;
        bool rebuilt;
    };
    // The clock stands at 19.5. Going back 1 s to 18.5 is treated as jitter in the player's
    // reports and ignored; going back 2 s to 17.5 is taken as a real seek, so the limit lies
    // between the two.
    for (const Case c : {Case{1.0, false}, Case{2.0, true}}) {
        CinemaStage stage;
        stage.show(stage.scene(2, 18.5));
        stage.advance(1.0);
        const double projected = stage.renderer.lyricTimeAt(stage.media());
        stage.renderer.show(stage.scene(2, projected - c.back));
        stage.settle();
        const bool faded = animationOn(stage.renderer.layers().stack, "crossfade") != nullptr;
        EXPECT_EQ(faded, c.rebuilt) << c.back;
        // After a small correction the clock must not move at all, not even part of the way; after
        // a rebuild it must stand exactly at the scene's time.
        EXPECT_NEAR(stage.renderer.lyricTimeAt(stage.media()), c.rebuilt ? projected - c.back : projected, 1e-6)
            << c.back;
    }
}

TEST(DesktopLyricsCinemaRenderer, TheStageExpiresAfterTheLastLineAtThePlayersRate)
{
    struct Case {
        bool running;
        double rate;
        double delay;
    };
    // Line 7 starts at 52 and ends 5 s later; the stage stays 15 s beyond.
    for (const Case c : {Case{true, 1, 72 - 60}, Case{true, 0.5, (72 - 60) / 0.5}, Case{false, 1, 310}}) {
        CinemaStage stage;
        DesktopLyricsScene s = stage.scene(7, 60, c.running);
        s.playbackRate = c.rate;
        stage.show(s);
        const Animation* expiry = animationOn(stage.renderer.layers().expiry, "expiry");
        ASSERT_NE(expiry, nullptr);
        // One animation covers both the wait and the fade, so its duration is the delay plus the
        // 0.5 s in which the stage goes out.
        EXPECT_NEAR(expiry->duration, c.delay + 0.5, 1e-6) << c.rate;
        // Looks 0.1 s before the fade begins, when the stage must still be fully opaque; the
        // further 0.6 s lands exactly on the end of the fade.
        stage.advance(c.delay - 0.1);
        EXPECT_NEAR(stage.shown(stage.renderer.layers().expiry, u"opacity"), 1, 1e-9);
        stage.advance(0.6);
        EXPECT_NEAR(stage.shown(stage.renderer.layers().expiry, u"opacity"), 0, 1e-9);
    }
}

TEST(DesktopLyricsCinemaRenderer, WaitingDotsLightOneAfterAnotherInALongGap)
{
    CinemaStage stage;
    // The gap after line 3 (22 … 40): paused 0.45 s after the second dot lights.
    stage.show(stage.scene(3, 30.0, false));
    ASSERT_TRUE(stage.renderer.hasContent());
    const auto& dots = stage.renderer.layers().dots;
    const std::optional<DesktopLyricsTimeline::TimeWindow> window =
        DesktopLyricsTimeline::interludeWindow(stage.lines, 3);
    ASSERT_TRUE(window.has_value());
    // The light times are worked out from the same window the stage uses, so the test follows the
    // gap instead of fixed song times.
    const auto times = DesktopLyricsCinema::dotLightTimes(window->lower, window->upper);
    // Half of the 0.9 s fade has passed, hence 0.5 for the second dot. Paused, the dots have no
    // animation to read, so the values are in the layers' models.
    stage.renderer.show(stage.scene(3, times[1] + 0.45, false));
    EXPECT_NEAR(dots[0]->model.opacity, 1, 1e-9);
    EXPECT_NEAR(dots[1]->model.opacity, 0.5, 1e-9);
    EXPECT_NEAR(dots[2]->model.opacity, 0, 1e-9);

    // Running, each fades in over 0.9 s from its light time and all go out
    // in the last 0.3 s.
    stage.renderer.show(stage.scene(3, times[0], true));
    // Carries the clock from the first light time to the moment the third dot has finished fading
    // in, the only stretch where all three are sure to be full.
    stage.advance(times[2] - times[0] + 0.9);
    for (const LayerPtr& dot : dots) {
        EXPECT_NEAR(stage.shown(dot, u"opacity"), 1, 1e-6);
    }
    // Together with the advance before, this adds up to the upper end of the window less the first
    // light time, so the clock now stands at the end of the gap.
    stage.advance(window->upper - times[2] - 0.9);
    for (const LayerPtr& dot : dots) {
        EXPECT_NEAR(stage.shown(dot, u"opacity"), 0, 1e-6);
    }
}

TEST(DesktopLyricsCinemaRenderer, TheCurrentLineFillsAtThePlayersRateAndHoldsWhenPaused)
{
    // Line 1 ("we counted the ships going out") spreads its six words evenly
    // from 14 s to its end.
    CinemaStage stage;
    DesktopLyricsScene s = stage.scene(1, 14.0);
    s.playbackRate = 2;
    stage.show(s);
    const DesktopLyricsLineLayer* line = stage.line(1);
    ASSERT_NE(line, nullptr);
    const auto spans = DesktopLyricsTimeline::spans(stage.lines, 1);
    ASSERT_FALSE(spans.isEmpty());
    const double wordSeconds = spans.first().end - spans.first().start;
    const Animation* fill = animationOn(line->pieces.first().gradient, "fill");
    const Animation* lift = animationOn(line->pieces.first().holder, "lift");
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(lift, nullptr);
    // Spans are in song seconds and animations in real ones, so at rate 2 a word is filled and
    // lifted in half its length.
    EXPECT_NEAR(fill->duration, wordSeconds / 2, 1e-6);
    EXPECT_NEAR(lift->duration, wordSeconds / 2, 1e-6);

    // Paused half-way through the first word: half filled, lifted by 0.875.
    stage.renderer.show(stage.scene(1, spans.first().start + wordSeconds / 2, false));
    const DesktopLyricsLineLayer::PieceLayers& piece = stage.line(1)->pieces.first();
    EXPECT_EQ(piece.gradient->animation(QStringLiteral("fill")), nullptr);
    // The gradient travels the width of the piece plus its feather, so that the soft edge clears
    // the word completely at the end. Half-way through the word it has covered half of that.
    EXPECT_NEAR(piece.gradient->model.positionX,
                piece.gradient->bounds.width() / 2 - 0.5 * (piece.width + piece.feather), 1e-6);
    // The lift is 0.06 of the font size, rounded to a whole number after scaling by 900/856 and
    // then scaled back. Leaving out the rounding would miss the expected value by more than the
    // tolerance for most sizes.
    const double fullLift = std::round(0.06 * stage.metrics.fontSize * 900.0 / 856.0) / (900.0 / 856.0);
    // The lift does not run evenly like the fill: at half the word it has 0.875 of its height,
    // which is 1 − 0.5³.
    EXPECT_NEAR(piece.holder->model.transform.translationY, 0.875 * fullLift, 1e-6);
}

TEST(DesktopLyricsCinemaRenderer, ACoveredStageHidesOnceAndComesBackRebuiltWithoutAnEntrance)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    stage.advance(1);
    DesktopLyricsScene covered = stage.scene(2, 19.5);
    covered.covered = true;
    stage.renderer.show(covered);
    // A reference to the renderer's own layer pointer, used through the hiding and the return, so
    // both are read from the stage's presence layer.
    const LayerPtr& presence = stage.renderer.layers().presence;
    const Animation* hide = animationOn(presence, "opacity");
    ASSERT_NE(hide, nullptr);
    EXPECT_DOUBLE_EQ(hide->to, 0);
    // Kept as a number, because the animation is looked up afresh after the next scene and the old
    // pointer need not still be valid.
    const double hideBegin = hide->begin;
    stage.advance(0.1);
    // The changed song time makes this a different scene, so it is not passed over merely for
    // being equal to the last one. A hide started again would begin 0.1 s later.
    covered.anchor.songTime = 19.6;
    stage.renderer.show(covered);
    EXPECT_DOUBLE_EQ(animationOn(presence, "opacity")->begin, hideBegin) << "a second covered scene changes nothing";

    stage.advance(1);
    // The song has moved on in step with the clock: 19.5, then 0.1 and 1 s more, makes 20.6. By
    // now the hide has ended and the stage is out of sight.
    stage.show(stage.scene(2, 20.6));
    const Animation* back = animationOn(presence, "opacity");
    ASSERT_NE(back, nullptr);
    EXPECT_DOUBLE_EQ(back->to, 1);
    // Shorter than the 0.35 s of an entrance and without its rise: coming back from under windows
    // is not a first appearance.
    EXPECT_DOUBLE_EQ(back->duration, 0.2);
    EXPECT_EQ(animationOn(presence, "transform.translation.y"), nullptr) << "no entrance";
    EXPECT_TRUE(stage.renderer.hasContent());
}

TEST(DesktopLyricsCinemaRenderer, RasterBatchesAreSharedAndAFadeOutDropsThem)
{
    CinemaStage stage;
    stage.renderer.show(stage.scene(2, 18.5));
    // Shown before the first batch has arrived. The log is due to name 600 ms, from 18.6, and no
    // entry for 18.5 may come before it.
    stage.renderer.show(stage.scene(2, 18.6));
    // One batch: the arrival replays only the newest scene.
    stage.settle();
    EXPECT_EQ(stage.log, QStringList{QStringLiteral("desktop: line 2 late=600ms")});

    CinemaStage leaving;
    leaving.renderer.show(leaving.scene(2, 18.5));
    // Returns the seconds the caller has to wait for the fade, none here. It must still cancel the
    // pending batch, or the stage would appear after it had been told to leave.
    EXPECT_EQ(leaving.renderer.fadeOut(), 0) << "nothing was shown yet";
    leaving.settle();
    EXPECT_FALSE(leaving.renderer.hasContent());
    EXPECT_TRUE(leaving.log.isEmpty());
}

TEST(DesktopLyricsCinemaRenderer, AFadeOutSinksTheStageAndAShowStartsAfresh)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    stage.advance(1);
    EXPECT_DOUBLE_EQ(stage.renderer.fadeOut(), 0.25);
    EXPECT_TRUE(stage.renderer.isLeaving());
    const LayerPtr& presence = stage.renderer.layers().presence;
    // Model values hold the end state as soon as the fade begins, so the target can be checked
    // without advancing the clock.
    EXPECT_DOUBLE_EQ(presence->model.transform.translationY, -6 * stage.metrics.scale);
    EXPECT_DOUBLE_EQ(stage.line(2)->soft->model.opacity, 1) << "the current line blurs as it goes";

    // Arrives while the stage is still leaving, with no time passed since the fade out. The show
    // has to call off the leaving and undo the sunken position as well.
    stage.show(stage.scene(2, 19.6));
    EXPECT_FALSE(stage.renderer.isLeaving());
    EXPECT_TRUE(stage.renderer.hasContent());
    EXPECT_DOUBLE_EQ(presence->model.transform.translationY, 0);

    stage.renderer.clear();
    // With the stage cleared there is nothing to fade, so the answer is immediate and no animation
    // may be started for it.
    EXPECT_DOUBLE_EQ(stage.renderer.fadeOut(), 0);
    EXPECT_EQ(stage.renderer.animationCount(), 0);
}

TEST(DesktopLyricsCinemaRenderer, TextBoundsFollowTheCurrentLineOrTheFirstBeforeIt)
{
    CinemaStage stage;
    EXPECT_EQ(stage.renderer.textBounds(), std::nullopt);
    // Index -1 stands for the time before the first line, here 3 s into a song whose first line
    // starts at 10. The still movement keeps springs from disturbing the positions that are read.
    stage.show(stage.scene(-1, 3.0, true, Movement::still()));
    const std::optional<QRectF> before = stage.renderer.textBounds();
    ASSERT_TRUE(before.has_value());
    // The first line sits in the slot below the current line's place.
    EXPECT_GT(before->top(), stage.metrics.activeLineTop);
    EXPECT_NEAR(before->center().x(), stage.metrics.textCentreX, 2);

    stage.show(stage.scene(0, 10.5, true, Movement::still()));
    const std::optional<QRectF> current = stage.renderer.textBounds();
    ASSERT_TRUE(current.has_value());
    EXPECT_NEAR(current->top(), stage.metrics.activeLineTop, stage.metrics.fontSize / 2);
    EXPECT_GT(current->width(), before->width() * 0.5);
}

TEST(DesktopLyricsCinemaRenderer, LatenessThatIsNotANumberIsLoggedAsUnknown)
{
    CinemaStage stage;
    // Set before the scene is made, so the scene carries it. The lateness, 18.5 less infinity, is
    // then not finite and has no value in milliseconds.
    stage.lines[2].timeSeconds = std::numeric_limits<double>::infinity();
    stage.show(stage.scene(2, 18.5, true, Movement::still()));
    ASSERT_FALSE(stage.log.isEmpty());
    EXPECT_EQ(stage.log.first(), QStringLiteral("desktop: line 2 late=unknown"));

    CinemaStage early;
    early.show(early.scene(2, 17.8, true, Movement::still()));
    // A line shown before its time is logged with a negative lateness, 17.8 − 18 = −0.2 s, and is
    // not cut off at zero.
    EXPECT_EQ(early.log.first(), QStringLiteral("desktop: line 2 late=-200ms"));
}

} // namespace
} // namespace larkspin
