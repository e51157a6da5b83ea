// What the cinema renderer takes from a scene: the lyric clock projected from
// its anchor at the player's rate, and an empty scene that clears the stage.
#include "DesktopLyricsCinemaStage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace larkspin {
namespace {

using testing::CinemaStage;
using testing::Fill;
using testing::Movement;

TEST(DesktopLyricsCinemaScene, ScenesCompareFieldByFieldAsNumbers)
{
    // No layout is needed, since the scenes are only compared and never drawn.
    const CinemaStage stage(false);
    const DesktopLyricsScene base = stage.scene(2, 18.5);
    struct Case {
        const char* name;
        std::function<void(DesktopLyricsScene&)> change;
        bool equal;
    };
    // Comparison is exact, without a tolerance: a millisecond in the sample time counts, and so
    // does a change inside the list of lines. It is also by value, so -0.0 equals 0.0 though their
    // bits differ, which a comparison of raw memory would get wrong.
    const QList<Case> cases{
        {"the same", [](DesktopLyricsScene&) {}, true},
        {"another rate", [](DesktopLyricsScene& s) { s.playbackRate = 1.5; }, false},
        {"sampled later", [](DesktopLyricsScene& s) { s.anchor.sampledAt += 0.001; }, false},
        {"negative zero", [](DesktopLyricsScene& s) { s.anchor.offset = -0.0; }, true},
        {"another movement's payload", [](DesktopLyricsScene& s) { s.movement = Movement::flow(Fill::sweep(15)); },
         false},
        {"an accent", [](DesktopLyricsScene& s) { s.accent = DesktopLyricsColour{0.1, 0.2, 0.3}; }, false},
        {"a line's time", [](DesktopLyricsScene& s) { s.lines[4].timeSeconds += 0.01; }, false},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so no difference carries over into the next one.
        DesktopLyricsScene changed = base;
        c.change(changed);
        EXPECT_EQ(changed == base, c.equal) << c.name;
    }
    // A scene that carries a value that is no number never equals itself.
    DesktopLyricsScene notANumber = base;
    // NaN is unequal to itself, and one such field is enough to make the whole scene unequal to
    // its copy. A check for an unchanged scene therefore never holds for it.
    notANumber.scrimStrength = NAN;
    const DesktopLyricsScene copy = notANumber;
    EXPECT_FALSE(copy == notANumber);
}

TEST(DesktopLyricsCinemaScene, TheLyricClockRunsAtTheClampedRate)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double rate;
        double seen;
    };
    // Rates that are zero, negative or not finite count as 1, as they would stop the clock or
    // break it. The rest are held between 0.25 and 4: after one second a rate of 8 gives 18, and
    // 0.1 gives 14.25.
    for (const Case c : {Case{0, 1}, Case{-1, 1}, Case{inf, 1}, Case{-inf, 1}, Case{NAN, 1}, Case{8, 4},
                         Case{0.1, 0.25}, Case{2, 2}}) {
        CinemaStage stage;
        DesktopLyricsScene s = stage.scene(1, 14.0);
        s.playbackRate = c.rate;
        stage.show(s);
        stage.advance(1);
        EXPECT_NEAR(stage.renderer.lyricTimeAt(stage.media()), 14.0 + c.seen, 1e-9) << c.rate;
    }
}

TEST(DesktopLyricsCinemaScene, TheLyricTimeIsProjectedFromTheAnchor)
{
    struct Case {
        const char* name;
        double songTime;
        double sampledAgo; // negative: in the future
        bool running;
        double offset;
        double rate;
        double lyric;
    };
    // Elapsed time is scaled by the rate, the offset is not: 14.0 + 0.5 × 2 + 0.25 = 15.25. A
    // stopped song ignores its 100 s of age, leaving 14.2 + 0.3. A sample from the future counts
    // as no time elapsed instead of −50 s.
    const QList<Case> cases{
        {"stopped long ago", 14.2, 100, false, 0.3, 1, 14.5},
        {"running", 14.0, 0.5, true, 0.25, 2, 15.25},
        {"sampled in the future", 14.2, -50, true, 0, 1, 14.2},
    };
    for (const Case& c : cases) {
        CinemaStage stage;
        DesktopLyricsScene s = stage.scene(1, c.songTime, c.running);
        // Only the wall time of the sample is moved; the projection has to bridge from that wall
        // clock to the media clock it is read by.
        s.anchor.sampledAt = stage.wall() - c.sampledAgo;
        s.anchor.offset = c.offset;
        s.playbackRate = c.rate;
        stage.show(s);
        EXPECT_NEAR(stage.renderer.lyricTimeAt(stage.media()), c.lyric, 1e-9) << c.name;
        stage.advance(1);
        // The sample from the future runs on at once, to 15.2 after a second, and does not stand
        // still until its 50 s have passed.
        EXPECT_NEAR(stage.renderer.lyricTimeAt(stage.media()), c.lyric + (c.running ? c.rate : 0), 1e-9) << c.name;
    }
}

TEST(DesktopLyricsCinemaScene, AnEmptySceneClearsTheStageAndCancelsItsRasters)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    stage.advance(1);
    DesktopLyricsScene other = stage.scene(1, 14.5);
    other.songKey = QStringLiteral("tide");
    other.lines[1].text = QStringLiteral("a line of another song");
    stage.renderer.show(other); // waits for its rasters
    // Taken while the batch is pending, so that anything logged later can only come from that
    // batch or from a scene shown again.
    const QStringList logged = stage.log;

    DesktopLyricsScene empty = stage.scene(-1, 0);
    empty.songKey = QStringLiteral("tide");
    empty.lines.clear();
    // The clearing is checked before any settling: it happens within the call and needs no
    // rasters.
    stage.renderer.show(empty);
    EXPECT_FALSE(stage.renderer.hasContent());
    EXPECT_TRUE(stage.renderer.lineLayers().empty());
    EXPECT_EQ(stage.renderer.layers().stack->children().size(), 3u) << "only the dots";
    EXPECT_EQ(stage.renderer.textBounds(), std::nullopt);

    stage.settle();
    EXPECT_EQ(stage.log, logged) << "the cancelled batch replays nothing";
    EXPECT_FALSE(stage.renderer.hasContent());

    // The empty scene is what the stage stands for: a new layout shows it
    // again, which draws nothing.
    stage.renderer.layout(stage.metrics, 2);
    stage.settle();
    EXPECT_FALSE(stage.renderer.hasContent());
    EXPECT_EQ(stage.log, logged);

    // Lines again: a first scene with its entrance.
    stage.show(other);
    EXPECT_TRUE(stage.renderer.hasContent());
    EXPECT_NE(testing::animationOn(stage.renderer.layers().presence, "opacity"), nullptr);
}

TEST(DesktopLyricsCinemaScene, AFadeOutOfAStageAlreadyHiddenUnderWindowsIsImmediate)
{
    struct Case {
        double afterCover;
        double fade;
    };
    // While the cover fade runs there is still something to fade.
    for (const Case c : {Case{0, 0.25}, Case{0.3, 0}}) {
        CinemaStage stage;
        stage.show(stage.scene(2, 18.5));
        stage.advance(1);
        DesktopLyricsScene covered = stage.scene(2, 19.5);
        covered.covered = true;
        stage.renderer.show(covered);
        stage.advance(c.afterCover);
        EXPECT_DOUBLE_EQ(stage.renderer.fadeOut(), c.fade) << c.afterCover;
        EXPECT_EQ(stage.renderer.isLeaving(), c.fade > 0) << c.afterCover;
    }
}

TEST(DesktopLyricsCinemaScene, TheEntranceFitsTheMovement)
{
    struct Case {
        Movement movement;
        double seconds;
        bool rises;
    };
    // Only the movements that shift or refocus lines rise on entering; still and crossfade merely
    // fade in, the latter in the shorter 0.2 s.
    for (const Case c : {Case{Movement::still(), 0.35, false}, Case{Movement::crossfade(), 0.2, false},
                         Case{Movement::focus(), 0.35, true}, Case{Movement::flow(Fill::stepped()), 0.35, true}}) {
        CinemaStage stage;
        stage.show(stage.scene(2, 18.5, true, c.movement));
        const LayerPtr& presence = stage.renderer.layers().presence;
        const Animation* in = testing::animationOn(presence, "opacity");
        ASSERT_NE(in, nullptr);
        EXPECT_DOUBLE_EQ(in->duration, c.seconds) << int(c.movement.kind());
        EXPECT_EQ(testing::animationOn(presence, "transform.translation.y") != nullptr, c.rises);
        EXPECT_EQ(testing::animationOn(stage.line(2)->sharp, "opacity") != nullptr, c.rises)
            << "the current line comes into focus as the stage rises";
    }
}

TEST(DesktopLyricsCinemaScene, AJumpSetsTheStackAgainAndDropsTheLinesItLeaves)
{
    struct Case {
        Movement movement;
        double fade; // 0: none
    };
    for (const Case c : {Case{Movement::flow(Fill::sweep(30)), 0.15}, Case{Movement::still(), 0}}) {
        CinemaStage stage;
        stage.show(stage.scene(2, 18.5, true, c.movement));
        // Holds the containers themselves, so they outlive their removal from the renderer and can
        // still be asked for their parent.
        std::map<qint64, LayerPtr> before;
        for (const auto& [index, line] : stage.renderer.lineLayers()) {
            before[index] = line->container;
        }
        stage.advance(1);
        stage.renderer.show(stage.scene(6, 48.5, true, c.movement));
        EXPECT_EQ(stage.renderer.shownIndex(), 6);
        EXPECT_EQ(testing::builtLines(stage.renderer), (QList<qint64>{3, 4, 5, 6, 7}));
        for (const qint64 index : {0, 1, 2}) {
            // Dropping a line from the map is not enough: its container must also leave the layer
            // tree, or it would stay drawn.
            EXPECT_EQ(before.at(index)->parent(), nullptr) << index;
        }
        const Animation* fade = testing::animationOn(stage.renderer.layers().stack, "crossfade");
        // A missing animation is read as 0, so one comparison covers both the length of the fade
        // and its absence.
        EXPECT_EQ(fade ? fade->duration : 0, c.fade) << int(c.movement.kind());
        EXPECT_EQ(stage.log.last(), QStringLiteral("desktop: line 6 late=500ms"));
    }
}

TEST(DesktopLyricsCinemaScene, BackFromUnderWindowsWithItsRastersKeptTheStageDoesNotWait)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    // Keeping this pointer holds the old layer alive, so a new one cannot land at the same address
    // and pass for it.
    const std::shared_ptr<DesktopLyricsLineLayer> before = stage.renderer.lineLayers().at(2);
    stage.advance(1);
    DesktopLyricsScene covered = stage.scene(2, 19.5);
    covered.covered = true;
    stage.renderer.show(covered);
    stage.advance(1);

    // Goes to the renderer without settling, so lines that waited for a batch would be missing or
    // unchanged in the checks that follow.
    stage.renderer.show(stage.scene(2, 20.5));
    ASSERT_TRUE(stage.renderer.lineLayers().contains(2));
    EXPECT_NE(stage.renderer.lineLayers().at(2), before) << "set again at once, without a batch";
    // 20.5 less the start at 18. The rebuilt line logs its lateness against the new scene, not
    // against its first showing.
    EXPECT_EQ(stage.log.last(), QStringLiteral("desktop: line 2 late=2500ms"));
}

} // namespace
} // namespace larkspin
