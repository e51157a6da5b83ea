#include "desktoplyrics/DesktopLyricsBoxBlur.h"

#include <gtest/gtest.h>

#include <limits>

namespace larkspin {
namespace {

using DesktopLyricsBoxBlur::blurred;
using DesktopLyricsBoxBlur::kernelSize;

TEST(DesktopLyricsBoxBlur, KernelIsTheNearestOddWidthOfTwoRadii)
{
    struct Case {
        double radius;
        int width;
        int height;
        int kernel;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 100, 100, 3},       {1.5, 100, 100, 3},    {2, 100, 100, 5},   {2.3, 100, 100, 5},
        {4, 100, 100, 9},       {4.25, 100, 100, 9},   {4.75, 100, 100, 11}, // halves away from zero
        {-5, 100, 100, 3},      {nan, 100, 100, 3},
        {1e9, 10, 4, 21},       {std::numeric_limits<double>::infinity(), 10, 4, 21}, // no wider than the image needs
    };
    for (const Case& c : cases)
        EXPECT_EQ(kernelSize(c.radius, c.width, c.height), c.kernel) << c.radius;
}

TEST(DesktopLyricsBoxBlur, ADotSpreadsEvenlyAndKeepsItsWeight)
{
    QImage image(21, 21, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(10, 10, Qt::white);
    const QImage soft = blurred(image, 1.5); // three passes of 3: reaches 3 pixels out
    ASSERT_EQ(soft.size(), image.size());
    ASSERT_EQ(soft.format(), QImage::Format_RGBA8888_Premultiplied);
    int weight = 0;
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            const QRgb p = soft.pixel(x, y);
            weight += qAlpha(p);
            const bool near = std::abs(x - 10) <= 3 && std::abs(y - 10) <= 3;
            if (!near)
                EXPECT_EQ(qAlpha(p), 0) << x << "," << y;
            EXPECT_EQ(p, soft.pixel(20 - x, y)) << x << "," << y;
            EXPECT_EQ(p, soft.pixel(y, x)) << x << "," << y;
            EXPECT_LE(qAlpha(p), qAlpha(soft.pixel(10, 10)));
        }
    }
    EXPECT_GT(qAlpha(soft.pixel(13, 10)), 0);
    EXPECT_NEAR(weight, 255, 40); // each pass rounds
}

TEST(DesktopLyricsBoxBlur, EdgesExtendSoAnEvenImageStaysEven)
{
    QImage image(7, 5, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 100, 50, 255));
    const QImage soft = blurred(image, 4);
    ASSERT_EQ(soft.size(), image.size());
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(soft.pixelColor(x, y), QColor(200, 100, 50, 255)) << x << "," << y;
    }
    EXPECT_TRUE(blurred(QImage(), 3).isNull());
}

} // namespace
} // namespace larkspin
