// The cinema renderer's rasters across layouts and prefetches: what a new
// stage geometry rebuilds, and which late rasters are kept or dropped.
#include "DesktopLyricsCinemaStage.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using testing::animationOn;
using testing::CinemaStage;
using testing::Fill;
using testing::Movement;

// Only the font size changes, by 6, so a layout with the result differs from the stage's own in
// type alone and any rebuild must come from that.
DesktopLyricsLayout::Metrics largerType(const DesktopLyricsLayout::Metrics& metrics)
{
    DesktopLyricsLayout::Metrics larger = metrics;
    larger.fontSize = metrics.fontSize + 6;
    return larger;
}

TEST(DesktopLyricsCinemaRasters, AMovedStageKeepsItsLines)
{
    CinemaStage stage;
    stage.show(stage.scene(2, 18.5));
    // The copy holds shared pointers, so the comparison after the layout is one of identity: equal
    // maps mean the very same layer objects, not lines rebuilt to look alike.
    std::map<qint64, std::shared_ptr<DesktopLyricsLineLayer>> before = stage.renderer.lineLayers();
    DesktopLyricsLayout::Metrics moved = stage.metrics;
    moved.position = DesktopLyricsPosition::upper;
    moved.stageFrame.x += 1920;
    moved.stageFrame.y += 40;
    moved.activeLineTopFromDisplayTop += 40;
    // Guards the setup: were the stage's own position already the upper one, the layout would not
    // cover a change of position.
    ASSERT_NE(moved.position, stage.metrics.position);
    stage.renderer.layout(moved, 1);
    EXPECT_EQ(stage.renderer.lineLayers(), before);
    EXPECT_EQ(animationOn(stage.renderer.layers().stack, "crossfade"), nullptr);
}

TEST(DesktopLyricsCinemaRasters, NewTypeSetsTheLinesAgainCrossfadingUnlessStill)
{
    struct Case {
        Movement movement;
        bool faded;
    };
    // The fade is tied to the movement: flow covers the change of type with a crossfade, while the
    // still movement swaps the lines with none.
    for (const Case c : {Case{Movement::flow(Fill::sweep(30)), true}, Case{Movement::still(), false}}) {
        CinemaStage stage;
        stage.show(stage.scene(2, 18.5, true, c.movement));
        const std::map<qint64, std::shared_ptr<DesktopLyricsLineLayer>> before = stage.renderer.lineLayers();
        stage.advance(1);
        const DesktopLyricsLayout::Metrics larger = largerType(stage.metrics);
        stage.renderer.layout(larger, 1);
        const Animation* fade = animationOn(stage.renderer.layers().stack, "crossfade");
        EXPECT_EQ(fade != nullptr, c.faded);
        if (fade) {
            EXPECT_DOUBLE_EQ(fade->duration, 0.2);
        }
        ASSERT_EQ(stage.renderer.lineLayers().size(), before.size());
        for (const auto& [index, line] : stage.renderer.lineLayers()) {
            EXPECT_NE(line, before.at(index)) << index;
            EXPECT_DOUBLE_EQ(line->raster.fontSize, larger.fontSize) << index;
        }
        EXPECT_EQ(stage.log.last(), QStringLiteral("desktop: line 2 late=1500ms")) << "set at the lyric time of now";
    }
}

TEST(DesktopLyricsCinemaRasters, ABatchMadeBeforeALayoutIsReplacedAtOnce)
{
    CinemaStage stage;
    // Goes to the renderer directly and does not settle, so the batch is still under way when the
    // larger type arrives.
    stage.renderer.show(stage.scene(2, 18.5));
    const DesktopLyricsLayout::Metrics larger = largerType(stage.metrics);
    stage.renderer.layout(larger, 1);
    EXPECT_FALSE(stage.renderer.hasContent());

    stage.settle();
    ASSERT_TRUE(stage.renderer.hasContent());
    // The whole log is compared, not just its last entry: a batch in the old type that still
    // reached the stage would have left a second line.
    EXPECT_EQ(stage.log, QStringList{QStringLiteral("desktop: line 2 late=500ms")});
    ASSERT_EQ(stage.renderer.lineLayers().size(), 6u);
    for (const auto& [index, line] : stage.renderer.lineLayers()) {
        EXPECT_DOUBLE_EQ(line->raster.fontSize, larger.fontSize) << index;
    }
    // The raster store is checked besides the built lines, since a raster of the old size left
    // there could be picked up by a later scene.
    for (const auto& [index, raster] : stage.renderer.rasters()) {
        EXPECT_DOUBLE_EQ(raster->fontSize, larger.fontSize) << index;
    }
}

TEST(DesktopLyricsCinemaRasters, LinesAheadAreMadeAndKeptOnlyWhileTheyStillFit)
{
    enum class Meanwhile { nothing, newType, jumpBack };
    struct Case {
        const char* name;
        Meanwhile meanwhile;
        bool kept;
    };
    // Line 2 shows lines 0…5; lines 5 and 6 are made ahead.
    for (const Case c : {Case{"kept", Meanwhile::nothing, true}, Case{"new type", Meanwhile::newType, false},
                         Case{"jumped back", Meanwhile::jumpBack, false}}) {
        CinemaStage stage;
        stage.renderer.show(stage.scene(2, 18.5));
        stage.settle();
        ASSERT_FALSE(stage.renderer.rasters().contains(6)) << c.name;
        // The line ahead is made; its arrival waits for the next turn.
        stage.renderer.rasterQueue().waitForIdle();
        switch (c.meanwhile) {
        case Meanwhile::nothing:
            break;
        case Meanwhile::newType:
            stage.renderer.layout(largerType(stage.metrics), 1);
            break;
        case Meanwhile::jumpBack:
            stage.renderer.show(stage.scene(0, 10.5));
            break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(stage.renderer.rasters().contains(6), c.kept) << c.name;
    }
}

TEST(DesktopLyricsCinemaRasters, TheLinesAnAdvanceBringsInWereMadeAhead)
{
    for (const Movement movement : {Movement::flow(Fill::sweep(30)), Movement::focus()}) {
        CinemaStage stage;
        stage.show(stage.scene(2, 18.5, true, movement));
        stage.settle(); // the lines ahead arrive
        // Images are numbered as they are made; the advance makes none.
        const QImage marker(1, 1, QImage::Format_RGBA8888_Premultiplied);
        stage.advance(3.4);
        stage.renderer.show(stage.scene(3, 22.0, true, movement));
        ASSERT_FALSE(stage.renderer.lineLayers().empty());
        for (const auto& [index, line] : stage.renderer.lineLayers()) {
            EXPECT_LT(line->raster.rows.first().image.cacheKey() >> 32, marker.cacheKey() >> 32)
                << "line " << index << " was set during the advance, movement " << int(movement.kind());
        }
    }
}

TEST(DesktopLyricsCinemaRasters, ARendererGoneBeforeItsBatchArrivesDropsIt)
{
    CinemaStage stage;
    // Declared before the renderer, whose log callback holds a reference to it, so the list
    // outlives the renderer.
    QStringList log;
    auto renderer = std::make_unique<DesktopLyricsCinemaRenderer>(stage.clock, [&log](const QString& line) {
        log << line;
    });
    renderer->layout(stage.metrics, 1);
    renderer->show(stage.scene(2, 18.5));
    // Destroyed while its batch is outstanding; turning the event loop afterwards gives a late
    // arrival its chance, and one that was acted on would show up in the log.
    renderer.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
} // namespace larkspin
