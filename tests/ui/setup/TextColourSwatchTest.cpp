#include "ui/setup/DesktopLyricsControlsPolicy.h"
#include "ui/setup/TextColourSwatch.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace larkspin {
namespace {

constexpr double kRatio = 4; // pixels a point: room to look inside the rim

// The pixel r points from the centre in the direction of `degrees`
// (counter-clockwise from three o'clock, as the slices are told).
QColor at(const QImage& image, double degrees, double r)
{
    const double a = degrees * std::numbers::pi / 180;
    const double x = (6 + r * std::cos(a)) * kRatio;
    const double y = (6 - r * std::sin(a)) * kRatio;
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

void expectNear(const QColor& seen, int red, int green, int blue, const std::string& where)
{
    EXPECT_NEAR(seen.red(), red, 2) << where;
    EXPECT_NEAR(seen.green(), green, 2) << where;
    EXPECT_NEAR(seen.blue(), blue, 2) << where;
    EXPECT_EQ(seen.alpha(), 255) << where;
}

TEST(TextColourSwatch, WhiteIsAWarmWhiteDiscWithAFaintWhiteRim)
{
    const QImage image = TextColourSwatch::image(DesktopLyricsTextColour::white, kRatio);
    ASSERT_EQ(image.size(), QSize(48, 48));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), kRatio);
    for (double degrees : {0.0, 90.0, 200.0, 300.0})
        expectNear(at(image, degrees, 3), 245, 241, 234, "inside at " + std::to_string(degrees));
    // Outside the disc, in a corner, nothing is drawn.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    // At the top, between the canvas edge and the disc, only the rim: white
    // at about 0.3.
    const QColor rim = image.pixelColor(24, 1);
    EXPECT_GT(rim.alpha(), 40);
    EXPECT_LT(rim.alpha(), 110);
    EXPECT_GE(rim.red(), 250);
    EXPECT_GE(rim.green(), 250);
    EXPECT_GE(rim.blue(), 250);
}

TEST(TextColourSwatch, SlicesRunCounterClockwiseFromTwelveOClock)
{
    const QList<DesktopLyricsColour> slices{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const QImage image = TextColourSwatch::image(slices, kRatio);
    // Each 120° slice, looked at in its middle.
    expectNear(at(image, 150, 3.5), 255, 0, 0, "first: 90° to 210°, upper left");
    expectNear(at(image, 270, 3.5), 0, 255, 0, "second: 210° to 330°, bottom");
    expectNear(at(image, 30, 3.5), 0, 0, 255, "third: 330° to 90°, upper right");
    // Close to twelve o'clock the first slice begins to the left and the last ends to the right.
    expectNear(at(image, 100, 4), 255, 0, 0, "just past twelve");
    expectNear(at(image, 80, 4), 0, 0, 255, "just before twelve");
}

TEST(TextColourSwatch, NoSwatchesDrawTheRimAloneAndTheProviderKnowsItsThreeNames)
{
    const QImage image = TextColourSwatch::image(QList<DesktopLyricsColour>{}, kRatio);
    EXPECT_EQ(at(image, 0, 0).alpha(), 0);
    EXPECT_GT(image.pixelColor(24, 1).alpha(), 0);

    TextColourSwatchProvider provider;
    QSize size;
    const QImage served = provider.requestImage(QStringLiteral("white"), &size, QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    EXPECT_DOUBLE_EQ(served.devicePixelRatio(), 2);
    EXPECT_EQ(provider.requestImage(QStringLiteral("cover"), &size, {}).size(), QSize(12, 12));
    EXPECT_TRUE(provider.requestImage(QStringLiteral("../white"), &size, {}).isNull());
    EXPECT_TRUE(provider.requestImage(QStringLiteral("White"), &size, {}).isNull());
}

} // namespace
} // namespace larkspin
