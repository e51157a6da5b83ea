// How the cinema renderer fills the current line under each movement and
// fill mode, and what a retime replaces.
#include "DesktopLyricsCinemaStage.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace larkspin {
namespace {

using testing::animationOn;
using testing::CinemaStage;
using testing::Fill;
using testing::Movement;

// The lift a flowing line's pieces rise by, in the container's own points.
double pieceLift(const CinemaStage& stage)
{
    // The lift is 6% of the font size, rounded to a whole number of steps of 1 / depthFactor, so
    // the tests can compare it with the layer's translation to within 1e-6 or less.
    return std::round(0.06 * stage.metrics.fontSize * DesktopLyricsCinemaMotion::depthFactor)
           / DesktopLyricsCinemaMotion::depthFactor;
}

double share(const DesktopLyricsLineLayer::PieceLayers& piece)
{
    // The fill is a gradient that slides across the piece, and this turns its left edge into the
    // share lit. With a width of 100 and a feather of 20, a left edge at -120 gives 0, at -60
    // gives 0.5 and at 0 gives 1. It reads the model value, not what a running animation shows.
    return (piece.gradient->model.positionX - piece.gradient->bounds.width() / 2) / (piece.width + piece.feather) + 1;
}

TEST(DesktopLyricsCinemaFill, APausedSteppedFillLightsEachPieceOverAFifthOfASecond)
{
    struct Case {
        double after;
        double share;
    };
    // The fill takes 0.18 s from the start of the word, so 0.09 s is half way, 0.2 s is past the
    // end and a time before the word gives nothing.
    for (const Case c : {Case{0.09, 0.5}, Case{0.2, 1}, Case{-0.1, 0}}) {
        CinemaStage stage;
        const auto spans = DesktopLyricsTimeline::spans(stage.lines, 1);
        ASSERT_GE(spans.size(), 2);
        stage.show(stage.scene(1, spans.first().start + c.after, false, Movement::flow(Fill::stepped())));
        const DesktopLyricsLineLayer::PieceLayers& piece = stage.line(1)->pieces.first();
        // While paused there is no animation to carry the fill, so the model itself must hold the
        // partial state for that moment.
        EXPECT_EQ(animationOn(piece.fillHolder, "fill"), nullptr);
        EXPECT_NEAR(share(piece), c.share, 1e-6) << c.after;
        // The share grows evenly with time but the lift eases out along a cubic: half lit gives 1
        // - 0.5³ = 0.875 of the full lift.
        const double eased = 1 - std::pow(1 - c.share, 3);
        EXPECT_NEAR(piece.holder->model.transform.translationY, pieceLift(stage) * eased, 1e-6) << c.after;
        EXPECT_DOUBLE_EQ(piece.base->model.opacity, 0.68);
    }
}

TEST(DesktopLyricsCinemaFill, WithoutFlowTheLineIsFilledOrPlainAndDotsWaitOnlyWithMotion)
{
    struct Case {
        Movement movement;
        bool filled;
        bool dots;
    };
    // Crossfade shows the plain text at full strength and hides the fill. Focus and still show the
    // fill complete over a base at 0.68. Of the three, focus alone animates the dots.
    for (const Case c : {Case{Movement::crossfade(), false, false}, Case{Movement::focus(), true, true},
                         Case{Movement::still(), true, false}}) {
        CinemaStage stage;
        DesktopLyricsScene s = stage.scene(3, 30.0, true, c.movement);
        s.accent = DesktopLyricsColour{0.85, 0.2, 0.25};
        s.textColour = DesktopLyricsTextColour::vivid;
        stage.show(s);
        const DesktopLyricsLineLayer* line = stage.line(3);
        ASSERT_NE(line, nullptr);
        for (const DesktopLyricsLineLayer::PieceLayers& piece : line->pieces) {
            EXPECT_DOUBLE_EQ(piece.base->model.opacity, c.filled ? 0.68 : 1) << int(c.movement.kind());
            EXPECT_DOUBLE_EQ(piece.fillHolder->model.opacity, c.filled ? 1 : 0);
            EXPECT_NEAR(share(piece), c.filled ? 1 : 0, 1e-9);
            EXPECT_DOUBLE_EQ(piece.holder->model.transform.translationY, 0);
            EXPECT_EQ(animationOn(piece.gradient, "fill"), nullptr);
            // The gradient carries the fill colour even under crossfade, where its holder is
            // transparent.
            EXPECT_EQ(piece.gradient->model.gradientColours.first(), stage.renderer.fillColour());
        }
        if (c.filled) {
            EXPECT_EQ(line->soft->backgroundColour, stage.renderer.fillColour());
        }
        for (const LayerPtr& dot : stage.renderer.layers().dots) {
            EXPECT_EQ(animationOn(dot, "dot") != nullptr, c.dots) << int(c.movement.kind());
        }
    }
}

TEST(DesktopLyricsCinemaFill, BeforeTheFirstLineOnlyTheIntroDotsRun)
{
    CinemaStage stage;
    stage.lines[0].timeSeconds = 12; // an intro long enough for dots
    // Index -1 stands for no current line, here 3 s into a 12 s intro. The lines that are already
    // laid out must stay unfilled.
    stage.show(stage.scene(-1, 3.0));
    for (const LayerPtr& dot : stage.renderer.layers().dots) {
        EXPECT_NE(animationOn(dot, "dot"), nullptr);
    }
    for (const auto& [index, line] : stage.renderer.lineLayers()) {
        for (const DesktopLyricsLineLayer::PieceLayers& piece : line->pieces) {
            EXPECT_EQ(animationOn(piece.gradient, "fill"), nullptr) << index;
            EXPECT_DOUBLE_EQ(piece.fillHolder->model.opacity, 0) << index;
        }
    }
}

TEST(DesktopLyricsCinemaFill, PiecesAlreadySungShowFilledWithoutAnimation)
{
    struct Case {
        Fill fill;
        const char* fillKey; // on the gradient (sweep) or the fill holder (stepped)
    };
    for (const Case c : {Case{Fill::sweep(30), "sweep"}, Case{Fill::stepped(), "stepped"}}) {
        CinemaStage stage;
        const auto spans = DesktopLyricsTimeline::spans(stage.lines, 1);
        ASSERT_GE(spans.size(), 3);
        // Just after the second word ends, more than 0.18 s after it began.
        stage.show(stage.scene(1, spans.at(1).end + 0.01, true, Movement::flow(c.fill)));
        const DesktopLyricsLineLayer* line = stage.line(1);
        ASSERT_NE(line, nullptr);
        const bool sweep = c.fill.isSweep();
        for (int i = 0; i < line->pieces.size(); ++i) {
            const DesktopLyricsLineLayer::PieceLayers& piece = line->pieces.at(i);
            // A sweep moves the gradient inside its holder, while a stepped fill animates the
            // holder, so the "fill" animation sits on a different layer in each mode.
            const LayerPtr& filled = sweep ? piece.gradient : piece.fillHolder;
            // At 0.01 s past the end of the second word, pieces 0 and 1 are done and must carry no
            // animation, while the later ones must still have theirs.
            const bool sung = i < 2;
            EXPECT_EQ(animationOn(filled, "fill") == nullptr, sung) << c.fillKey << " piece " << i;
            EXPECT_EQ(animationOn(piece.holder, "lift") == nullptr, sung) << c.fillKey << " piece " << i;
            // The model shows the end state; animations hold the start until their time.
            EXPECT_NEAR(share(piece), 1, 1e-9);
            EXPECT_NEAR(piece.holder->model.transform.translationY, pieceLift(stage), 1e-9);
            if (sung) {
                EXPECT_NEAR(stage.shown(piece.holder, u"transform.translation.y"), pieceLift(stage), 1e-9);
            } else if (i > 2) {
                // Piece 2 is left out of both checks on the shown lift, because its word may have
                // just begun and its lift may be anywhere near the start. Pieces after it must
                // still rest at 0, although their model already holds the full lift.
                EXPECT_NEAR(stage.shown(piece.holder, u"transform.translation.y"), 0, 1e-9) << "not yet begun";
            }
        }
    }
}

TEST(DesktopLyricsCinemaFill, AnUnspacedLineFillsCharacterByCharacterEvenly)
{
    CinemaStage stage;
    stage.lines[1].text = QStringLiteral("春の海ひねもすのたりかな");
    stage.show(stage.scene(1, 14.0));
    const DesktopLyricsLineLayer* line = stage.line(1);
    ASSERT_NE(line, nullptr);
    // Without spaces to split at, each of the 12 characters becomes a piece of its own, with a
    // range one unit long.
    ASSERT_EQ(line->pieces.size(), 12);
    QList<double> begins;
    for (const DesktopLyricsLineLayer::PieceLayers& piece : line->pieces) {
        EXPECT_EQ(piece.range.upper - piece.range.lower, 1);
        const Animation* fill = animationOn(piece.gradient, "fill");
        ASSERT_NE(fill, nullptr);
        begins << fill->begin;
    }
    // The gap between the first two starts is the measure for the other ten. It must be above
    // zero, or twelve fills starting together would pass as even.
    const double step = begins[1] - begins[0];
    EXPECT_GT(step, 0);
    for (int i = 1; i < begins.size(); ++i) {
        EXPECT_NEAR(begins[i] - begins[i - 1], step, 1e-9) << i;
    }
}

TEST(DesktopLyricsCinemaFill, ARetimeReplacesTheFillButNotTheBaseSpring)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    stage.advance(3.4);
    stage.renderer.show(stage.scene(3, 22.0));
    const DesktopLyricsLineLayer::PieceLayers& piece = stage.line(3)->pieces.first();
    const Animation* base = animationOn(piece.base, "opacity");
    ASSERT_NE(base, nullptr);
    // The start and duration are copied as plain numbers because the next show may replace the
    // animations these pointers refer to.
    const double baseBegin = base->begin;
    const Animation* lift = animationOn(piece.holder, "lift");
    ASSERT_NE(lift, nullptr);
    const double liftDuration = lift->duration;
    ASSERT_NE(animationOn(piece.gradient, "fill"), nullptr);

    stage.advance(0.1);
    // The clock and the song both move on by 0.1 s, so the rate is the one thing that differs from
    // what was already laid out.
    DesktopLyricsScene faster = stage.scene(3, 22.1);
    faster.playbackRate = 2;
    stage.renderer.show(faster);
    const Animation* relaid = animationOn(piece.holder, "lift");
    ASSERT_NE(relaid, nullptr);
    // At twice the rate a word takes half as long on the clock. The lift is laid out again for the
    // whole word, not for what is left of it, so its duration is exactly half the old one, and the
    // fill's matches it.
    EXPECT_NEAR(relaid->duration, liftDuration / 2, 1e-9);
    const Animation* fill = animationOn(piece.gradient, "fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_NEAR(fill->duration, liftDuration / 2, 1e-9);
    const Animation* spring = animationOn(piece.base, "opacity");
    ASSERT_NE(spring, nullptr) << "the base's spring goes on";
    // An unchanged start time shows that the spring was left running. A restarted one would begin
    // 0.1 s later.
    EXPECT_DOUBLE_EQ(spring->begin, baseBegin);
    EXPECT_EQ(spring->kind, Animation::Kind::spring);
}

} // namespace
} // namespace larkspin
