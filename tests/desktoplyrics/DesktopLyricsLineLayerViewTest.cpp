// A lyric line's layers built from a raster set with the installed fonts.
#include "desktoplyrics/DesktopLyricsLineLayer.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

DesktopLyricsLineRaster rasterOf(const QString& text)
{
    const DesktopLyricsLineRaster::Fonts fonts(46, DesktopLyricsFontStyle::sans);
    std::optional<DesktopLyricsLineRaster> made = DesktopLyricsLineRaster::make(text, fonts, 46, 0, 1500, 2, false);
    // A fatal assertion can't be used in a function that returns a value, so a failure is noted
    // here and the caller goes on with an empty raster.
    EXPECT_TRUE(made.has_value());
    return made.value_or(DesktopLyricsLineRaster{});
}

TEST(DesktopLyricsLineLayer, EveryPieceGetsACellAndAGradientThatWipesAcrossIt)
{
    const DesktopLyricsLineRaster raster = rasterOf(QStringLiteral("one for the morning"));
    // One piece for each of the four words. The test stops here if that fails, as the loop below
    // indexes both lists together.
    ASSERT_EQ(raster.pieces.size(), 4);
    const DesktopLyricsLineLayer line(3, raster, 2);
    EXPECT_EQ(line.index, 3);
    ASSERT_EQ(line.pieces.size(), raster.pieces.size());
    EXPECT_EQ(line.container->children(), (std::vector<LayerPtr>{line.soft, line.sharp})) << "soft below sharp";
    EXPECT_DOUBLE_EQ(line.soft->model.opacity, 0);
    EXPECT_FALSE(line.soft->mask->contents.isNull());

    for (qsizetype i = 0; i < raster.pieces.size(); ++i) {
        const DesktopLyricsLineRaster::Piece& piece = raster.pieces.at(i);
        const DesktopLyricsLineLayer::PieceLayers& layers = line.pieces.at(i);
        EXPECT_EQ(layers.range.lower, piece.start);
        EXPECT_DOUBLE_EQ(layers.width, piece.maxX - piece.minX);
        EXPECT_DOUBLE_EQ(layers.holder->frame().left(), piece.minX);
        // The gradient is made of a coloured stretch as wide as the piece, the feather, and a
        // clear stretch as wide as the piece. Sliding it by width plus feather takes the piece
        // from wholly clear to wholly coloured.
        EXPECT_DOUBLE_EQ(layers.gradient->bounds.width(), 2 * layers.width + layers.feather);
        ASSERT_TRUE(layers.gradient->gradient.has_value());
        const double span = 2 * layers.width + layers.feather;
        // The stops are where those stretches meet, as shares of the span. A width of 100 and a
        // feather of 20 give a span of 220 and stops at 0, 100/220, 120/220 and 1.
        EXPECT_EQ(layers.gradient->gradient->locations,
                  (QList<double>{0, layers.width / span, (layers.width + layers.feather) / span, 1}));
        EXPECT_DOUBLE_EQ(layers.fillHolder->model.opacity, 0) << "unfilled until the renderer fills it";
        // Equal cache keys mean the mask uses the very image of the base text, so the fill can't
        // differ from the glyphs beneath it.
        EXPECT_EQ(layers.fillHolder->mask->contents.cacheKey(), layers.base->contents.cacheKey());
    }
}

TEST(DesktopLyricsLineLayer, ARasterWithoutASoftCopyLeavesTheMaskEmpty)
{
    DesktopLyricsLineRaster raster = rasterOf(QStringLiteral("two for the rain"));
    raster.soft = QImage();
    const DesktopLyricsLineLayer line(0, raster, 2);
    // The mask layer must exist even without an image; stopping here keeps the next line from
    // following a null pointer.
    ASSERT_NE(line.soft->mask, nullptr);
    EXPECT_TRUE(line.soft->mask->contents.isNull());
    EXPECT_EQ(line.soft->mask, line.softMask);
}

TEST(DesktopLyricsLineLayer, APieceWithoutWidthGetsAGradientOfItsFeatherOnly)
{
    DesktopLyricsLineRaster raster = rasterOf(QStringLiteral("home again"));
    ASSERT_EQ(raster.pieces.size(), 2);
    // Squeezes the second piece to no width while leaving its other data alone.
    raster.pieces[1].maxX = raster.pieces[1].minX;
    const DesktopLyricsLineLayer line(0, raster, 2);
    const DesktopLyricsLineLayer::PieceLayers& empty = line.pieces.at(1);
    EXPECT_DOUBLE_EQ(empty.width, 0);
    EXPECT_DOUBLE_EQ(empty.holder->bounds.width(), 0);
    // With no width the span is the feather alone, so a feather of zero would make the stops 0 /
    // 0.
    ASSERT_GT(empty.feather, 1);
    EXPECT_DOUBLE_EQ(empty.gradient->bounds.width(), empty.feather);
    // Both widths drop out, which leaves 0 / feather and feather / feather: the stops meet in
    // pairs at the two ends.
    EXPECT_EQ(empty.gradient->gradient->locations, (QList<double>{0, 0, 1, 1}));
}

TEST(DesktopLyricsLineLayer, AFillColourSetTwiceLeavesFourStopsClearingAtTheEnd)
{
    DesktopLyricsLineLayer line(0, rasterOf(QStringLiteral("over the stones")), 2);
    const QColor soft = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
    line.setFillColour(Qt::red, soft);
    // The second call must replace the stops of the first rather than add to them, and it passes
    // no soft colour.
    line.setFillColour(QColor::fromRgbF(0.2f, 0.4f, 0.9f), std::nullopt);
    for (const DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
        const QList<QColor>& colours = piece.gradient->model.gradientColours;
        ASSERT_EQ(colours.size(), 4);
        EXPECT_EQ(colours[0], QColor::fromRgbF(0.2f, 0.4f, 0.9f));
        EXPECT_EQ(colours[1], colours[0]);
        EXPECT_EQ(colours[2].alphaF(), 0);
        EXPECT_EQ(colours[3].alphaF(), 0);
        // rgb() ignores alpha, so this compares the colour alone. Keeping it in the clear stops
        // lets the feather fade out without shifting towards another colour.
        EXPECT_EQ(colours[3].rgb(), colours[0].rgb()) << "the same colour, clear";
    }
    EXPECT_EQ(line.soft->backgroundColour, soft) << "a soft colour left out keeps the old one";
}

} // namespace
} // namespace larkspin
