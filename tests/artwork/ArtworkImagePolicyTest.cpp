/*
 * Checks how artwork is prepared for a tile and a backdrop: bars are trimmed off, the aspect ratio
 * decides between fit-over-fill and fill, and the backdrop is a small, blurred, stronger-coloured
 * copy. Test pictures are painted with known bars or halves, so the expected sizes follow from
 * simple sums.
 */
#include "artwork/ArtworkImagePolicy.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::ArtworkImagePolicy;

namespace {

// A light picture with bars of the given colour on each side.
QImage barred(int w, int h, int top, int bottom, int left, int right, QColor bar = Qt::black)
{
    // The alpha channel is needed for the case with transparent bars.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(bar);
    for (int y = top; y < h - bottom; ++y) {
        for (int x = left; x < w - right; ++x) {
            image.setPixelColor(x, y, QColor(200, 120, 60));
        }
    }
    return image;
}

} // namespace

TEST(ArtworkImagePolicy, TrimsLetterboxByTheThinnerBarOfEachPair)
{
    struct Case {
        const char* name;
        QImage image;
        QSize trimmed;
    };
    // The thinner bar is taken off both sides: bars of 40 and 70 give 480 - 2 x 40 = 400. Bars of
    // 4 in 480 (under 1%) or 100 (about 21%) are left alone, and so is a picture that is bar
    // throughout.
    const Case cases[] = {
        {"12.5% bars top and bottom", barred(640, 480, 60, 60, 0, 0), {640, 360}},
        {"uneven bars", barred(640, 480, 40, 70, 0, 0), {640, 400}},
        {"pillarbox", barred(640, 480, 0, 0, 80, 80), {480, 480}},
        {"bars too thin", barred(640, 480, 4, 4, 0, 0), {640, 480}},
        {"bars too thick", barred(640, 480, 100, 100, 0, 0), {640, 480}},
        {"all black", barred(640, 480, 240, 240, 0, 0), {640, 480}},
        {"transparent margins", barred(400, 400, 30, 30, 0, 0, Qt::transparent), {400, 340}},
        {"no bars", barred(300, 300, 0, 0, 0, 0), {300, 300}},
    };
    for (const auto& c : cases) {
        const Trim trim = letterboxTrimmed(c.image);
        EXPECT_EQ(trim.image.size(), c.trimmed) << c.name;
        EXPECT_TRUE(trim.analysed) << c.name;
    }

    // A few light pixels (at most 1/50 of the row) leave a bar a bar.
    QImage speckled = barred(640, 480, 60, 60, 0, 0);
    for (int y = 0; y < 60; ++y) {
        // One white pixel in each of the top 60 rows, where 1/50 of 640 would allow 12.
        speckled.setPixelColor(y % 640, y, Qt::white);
    }
    EXPECT_EQ(letterboxTrimmed(speckled).image.size(), QSize(640, 360));

    const Trim tiny = letterboxTrimmed(barred(8, 40, 2, 2, 0, 0));
    EXPECT_FALSE(tiny.analysed);
    EXPECT_EQ(tiny.image.size(), QSize(8, 40));
}

TEST(ArtworkImagePolicy, DecidesTilingAndLogsTheDecision)
{
    EXPECT_TRUE(fitsOverFill(tileAspect(QImage(1600, 900, QImage::Format_RGB32))));
    EXPECT_FALSE(fitsOverFill(1.05));
    // A null image has no height to divide by and counts as square.
    EXPECT_DOUBLE_EQ(tileAspect(QImage()), 1.0);
    const QImage raw(640, 480, QImage::Format_RGB32);
    const QImage trimmed(640, 360, QImage::Format_RGB32);
    EXPECT_EQ(tileLogLine(raw, trimmed, tileAspect(trimmed)),
              "artwork tile: raw=640x480 points=640x480 trimmed=640x360 aspect=1.78 branch=fit-over-fill");
    EXPECT_TRUE(tileLogLine(raw, raw, 1.02).endsWith("aspect=1.02 branch=fill"));
}

TEST(ArtworkImagePolicy, BackdropIsSmallBrighterAndBlurred)
{
    // Left half dark red, right half grey: the backdrop must be at most 96
    // pixels, more saturated than the source and soft across the edge.
    QImage source(600, 300, QImage::Format_RGB32);
    source.fill(QColor(128, 128, 128));
    // The temporary painter ends with this statement, so the drawing is finished before source is
    // read.
    QPainter(&source).fillRect(0, 0, 300, 300, QColor(120, 40, 40));
    const QImage blurred = backdrop(source);
    // 600 x 300 scaled by 96 / 600 gives 96 x 48, which puts the colour edge at column 48. Columns
    // 2 and 93 lie far from it, 46 and 50 on either side.
    ASSERT_EQ(blurred.size(), QSize(96, 48));
    const QColor left = blurred.pixelColor(2, 24);
    EXPECT_GT(left.red() - left.green(), 80 - 1); // saturation raised from 80
    const QColor mid1 = blurred.pixelColor(46, 24);
    const QColor mid2 = blurred.pixelColor(50, 24);
    EXPECT_LT(std::abs(mid1.red() - mid2.red()), 30); // no hard edge
    const QColor grey = blurred.pixelColor(93, 24);
    EXPECT_NEAR(grey.red(), grey.blue(), 2);
    EXPECT_GT(grey.red(), 128); // brighter
    EXPECT_TRUE(backdrop(QImage()).isNull());
}
