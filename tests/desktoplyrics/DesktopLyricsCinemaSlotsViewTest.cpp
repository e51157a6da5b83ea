// Which lines the cinema renderer puts in which slot, and how each line sits
// in its slot: position, visibility at the stage's edge, blur and depth.
#include "DesktopLyricsCinemaStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace larkspin {
namespace {

using testing::builtLines;
using testing::CinemaStage;
using testing::Fill;
using testing::Movement;
using DesktopLyricsCinema::Slot;

// Picks the two metrics fields that decide which slots a stack has and how they are styled, so
// that expected values can be asked of the spec functions.
DesktopLyricsStackShape shapeOf(const DesktopLyricsLayout::Metrics& metrics)
{
    return {metrics.currentLine, metrics.lineCount};
}

// The five-line stack reaches three slots either way from the active index, and indices outside
// the eight lines are left out: active -1 spans -4 to 2 and builds 0, 1 and 2, while active 9
// spans 6 to 12 and builds 6 and 7. A focus movement builds the active line alone, or nothing when
// that index is not in the song.
TEST(DesktopLyricsCinemaSlots, OnlyLinesOfTheSongTakeSlots)
{
    struct Case {
        const char* name;
        qint64 active;
        Movement movement;
        QList<qint64> built;
    };
    const Movement flow = Movement::flow(Fill::sweep(30));
    const QList<Case> cases{
        {"before the first line, stacked", -1, flow, {0, 1, 2}},
        {"before the first line, one line", -1, Movement::focus(), {}},
        {"the first line", 0, Movement::still(), {0, 1, 2, 3}},
        {"one line", 2, Movement::focus(), {2}},
        {"beyond the last line", 9, flow, {6, 7}},
        {"beyond the last line, one line", 9, Movement::focus(), {}},
    };
    for (const Case& c : cases) {
        CinemaStage stage;
        stage.show(stage.scene(c.active, 30, false, c.movement));
        EXPECT_TRUE(stage.renderer.hasContent()) << c.name;
        EXPECT_EQ(builtLines(stage.renderer), c.built) << c.name;
        // The index is reported as given, not clamped to the song's range, even when no line is
        // built for it.
        EXPECT_EQ(stage.renderer.shownIndex(), c.active) << c.name;
        if (c.active < 0 || c.active >= stage.lines.size()) {
            EXPECT_TRUE(stage.log.isEmpty()) << c.name << ": no line to log";
        }
    }
}

TEST(DesktopLyricsCinemaSlots, AWrappedLinePushesTheLinesBelowItDown)
{
    for (const bool wrapped : {false, true}) {
        CinemaStage stage;
        if (wrapped) {
            stage.lines[2].text = QStringLiteral(
                "one for the morning and one for the evening and one for every ship that never came back to the "
                "harbour lights again");
        }
        stage.show(stage.scene(2, 18.5, false, Movement::still()));
        const DesktopLyricsLineLayer* current = stage.line(2);
        ASSERT_NE(current, nullptr);
        // The row count is checked first because the expected tops below assume exactly one extra
        // row in slot 0.
        ASSERT_EQ(current->raster.rows.size(), wrapped ? 2 : 1);

        const DesktopLyricsLayout::Metrics& m = stage.metrics;
        const QMap<Slot, double> tops = DesktopLyricsCinema::slotTops(
            shapeOf(m), {{Slot{0}, wrapped ? 1 : 0}}, m.lineHeight, m.gapToNext, m.gapAfterNext, m.gapToPrevious);
        // Tops grow downwards from the current line, while layer positions grow upwards from the
        // stage's bottom, so each top is subtracted from the stage height.
        const double height = m.stageFrame.height;
        for (const qint64 index : {0, 1, 3, 4}) {
            const Slot slot{int(index - 2)};
            ASSERT_NE(stage.line(index), nullptr) << index;
            EXPECT_DOUBLE_EQ(stage.line(index)->container->model.positionY,
                             std::round(height - (tops.value(slot) + m.activeLineTop)))
                << "line " << index << (wrapped ? " under a wrapped line" : "");
        }
        if (wrapped) {
            // The current line has scale 1, so its second row pushes slot 1 down by a full line
            // height; the small tolerance only absorbs floating-point error.
            EXPECT_GE(tops.value(Slot{1}) - tops.value(Slot{0}), m.gapToNext + m.lineHeight - 1e-9);
        }
    }
}

TEST(DesktopLyricsCinemaSlots, ALineWhoseInkLeavesTheStageTopIsHiddenButStillPlaced)
{
    // Line 0 sits two slots above line 2; the stage's current line is moved
    // up until that line's scaled ink starts just above the stage's top.
    CinemaStage probe;
    // A first stage supplies the raster padding and slot top, which must be known before the
    // raised layout can be computed.
    probe.show(probe.scene(2, 18.5, false, Movement::still()));
    ASSERT_NE(probe.line(0), nullptr);
    const double padding = probe.line(0)->raster.padding;
    const DesktopLyricsCinema::SlotStyle style = DesktopLyricsCinema::style(Slot{-2}, shapeOf(probe.metrics));
    const DesktopLyricsLayout::Metrics& m = probe.metrics;
    const double top = DesktopLyricsCinema::slotTops(shapeOf(m), {}, m.lineHeight, m.gapToNext, m.gapAfterNext,
                                                     m.gapToPrevious)
                           .value(Slot{-2});

    struct Case {
        double above;
        bool visible;
    };
    // Both cases put the ink slightly over the edge: 0.4 points still shows and 0.6 hides, so the
    // cut-off lies between them rather than at the edge itself.
    for (const Case c : {Case{0.6, false}, Case{0.4, true}}) {
        CinemaStage stage;
        stage.show(stage.scene(2, 18.5, false, Movement::still()));
        DesktopLyricsLayout::Metrics raised = stage.metrics;
        // Solved so that top + activeLineTop - scale * padding equals -above, which puts the first
        // scaled ink exactly that many points over the stage's top.
        raised.activeLineTop = style.scale * padding - top - c.above;
        // Only the layout changes here, with no new scene and no settling, so layout itself has to
        // place the existing lines again and update their visibility.
        stage.renderer.layout(raised, 1);
        const DesktopLyricsLineLayer* line = stage.line(0);
        ASSERT_NE(line, nullptr);
        EXPECT_DOUBLE_EQ(line->container->model.opacity, c.visible ? style.opacity : 0) << c.above;
        EXPECT_DOUBLE_EQ(line->container->model.positionY,
                         std::round(raised.stageFrame.height - (top + raised.activeLineTop)))
            << c.above;
    }
}

TEST(DesktopLyricsCinemaSlots, EachSlotSplitsItsLineBetweenSharpAndSoftByItsBlur)
{
    // Blur runs 0…4: a quarter of it is the soft copy's share.
    struct Case {
        DesktopLyricsCurrentLine currentLine;
        qint64 active;
        int distance;
        double soft;
    };
    const QList<Case> cases{
        {DesktopLyricsCurrentLine::middle, 2, 0, 0},      {DesktopLyricsCurrentLine::middle, 2, 1, 0.3},
        {DesktopLyricsCurrentLine::middle, 2, -2, 0.6},   {DesktopLyricsCurrentLine::middle, 2, 3, 0.75},
        {DesktopLyricsCurrentLine::top, 0, 4, 0.9},       {DesktopLyricsCurrentLine::top, 0, 5, 1},
    };
    for (const Case& c : cases) {
        CinemaStage stage;
        stage.metrics = DesktopLyricsLayout::metrics(DesktopLyricsPosition::centre, c.currentLine,
                                                     DesktopLyricsLineCount::five, DesktopLyricsFontStyle::sans,
                                                     FrameRect{0, 0, 1920, 1080}, FrameRect{0, 0, 1920, 1050}, 0);
        // The stage was already laid out with a middle current line when it was constructed, so
        // the replaced metrics need a second layout before the scene is shown.
        stage.renderer.layout(stage.metrics, 1);
        stage.show(stage.scene(c.active, 11, false, Movement::still()));
        const DesktopLyricsLineLayer* line = stage.line(c.active + c.distance);
        ASSERT_NE(line, nullptr) << c.distance;
        EXPECT_NEAR(line->soft->model.opacity, c.soft, 1e-6) << c.distance;
        // The two copies' shares add up to 1, so a line gets softer without its combined weight
        // changing.
        EXPECT_NEAR(line->sharp->model.opacity, 1 - c.soft, 1e-6) << c.distance;
    }
}

TEST(DesktopLyricsCinemaSlots, DepthTiltsAndLiftsLinesOnlyWhenTheyFlow)
{
    for (const double scale : {1.0, 2.0}) {
        for (const bool flow : {false, true}) {
            CinemaStage stage;
            stage.renderer.layout(stage.metrics, scale);
            stage.show(stage.scene(2, 18.5, false, flow ? Movement::flow(Fill::sweep(30)) : Movement::still()));
            for (const auto& [index, line] : stage.renderer.lineLayers()) {
                const LayerTransform& t = line->container->model.transform;
                const int distance = int(index - 2);
                const DesktopLyricsCinema::DepthTier tier = DesktopLyricsCinema::depthTier(Slot{distance});
                // The depth offset follows the metrics' own scale; the pixel scale given to layout
                // does not enter into it.
                EXPECT_DOUBLE_EQ(t.translationZ, flow ? tier.zOffset * stage.metrics.scale : 0) << index;
                // The tier's tilt is in degrees and the layer's in radians. Lines above the
                // current one tilt the opposite way to those below.
                const double tilt = tier.tilt * M_PI / 180 * (distance < 0 ? -1 : 1);
                EXPECT_NEAR(t.rotationX, flow ? tilt : 0, 1e-12) << index;
            }
            if (flow) {
                continue;
            }
            // Flat, the current line's left and bottom edges land on device pixels.
            const LayerNode& current = *stage.line(2)->container;
            // Position minus the anchored share of the size gives the edge in points, and the
            // scale turns that into pixels. At scale 2 an edge may therefore sit on a half point.
            const double left = (current.model.positionX - current.bounds.width() * current.anchorPoint.x()) * scale;
            const double bottom =
                (current.model.positionY - current.bounds.height() * current.anchorPoint.y()) * scale;
            EXPECT_NEAR(left, std::round(left), 1e-6) << scale;
            EXPECT_NEAR(bottom, std::round(bottom), 1e-6) << scale;
        }
    }
}

} // namespace
} // namespace larkspin
