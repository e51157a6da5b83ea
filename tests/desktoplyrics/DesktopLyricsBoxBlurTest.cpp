/*
 * Checks a three-pass box blur with hand-worked cases and with a slow reference, plainBlur, that
 * sums each box from scratch. scatter makes repeatable alphas; the last test gives them to
 * plainBlur, to blur on a Plane and, as the alpha of a one-colour image, to blurred, and wants the
 * same numbers from all three. The reference takes its box width from kernelSize, so the table in
 * the first test is what pins the width itself.
 */
#include "desktoplyrics/DesktopLyricsBoxBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace larkspin {
namespace {

using DesktopLyricsBoxBlur::blur;
using DesktopLyricsBoxBlur::blurred;
using DesktopLyricsBoxBlur::kernelSize;
using DesktopLyricsBoxBlur::Plane;

TEST(DesktopLyricsBoxBlur, KernelIsTheNearestOddWidthOfTwoRadii)
{
    struct Case {
        double radius;
        int width;
        int height;
        int kernel;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected widths fit twice the radius rounded to a whole number, with an even result
    // raised to the next odd one: 4.25 gives 8.5, then 9, while 4.75 gives 9.5, then 10, then 11.
    // Zero, negative and NaN radii end at a box of 3. For a 10 by 4 image the limit is 21, twice
    // the longer side plus one, which covers a whole row from whichever pixel it is centred on.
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
            // Symmetry about column 10, together with symmetry under swapping x and y, also gives
            // symmetry about row 10. A box one pixel off centre would break it.
            EXPECT_EQ(p, soft.pixel(20 - x, y)) << x << "," << y;
            EXPECT_EQ(p, soft.pixel(y, x)) << x << "," << y;
            EXPECT_LE(qAlpha(p), qAlpha(soft.pixel(10, 10)));
        }
    }
    EXPECT_GT(qAlpha(soft.pixel(13, 10)), 0);
    // In plainBlur's arithmetic the first pass turns 255 into three values of 85 and then nine of
    // 28, since 85 / 3 is 28.33. The nine add up to 252, and later passes drift in the same way.
    EXPECT_NEAR(weight, 255, 40); // each pass rounds
}

TEST(DesktopLyricsBoxBlur, EdgesExtendSoAnEvenImageStaysEven)
{
    QImage image(7, 5, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 100, 50, 255));
    // Radius 4 asks for a box of 9, wider than the 7 by 5 image, so each box reaches past an edge.
    // Counting the outside as transparent would thin the colour.
    const QImage soft = blurred(image, 4);
    ASSERT_EQ(soft.size(), image.size());
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(soft.pixelColor(x, y), QColor(200, 100, 50, 255)) << x << "," << y;
    }
    EXPECT_TRUE(blurred(QImage(), 3).isNull());
}

// The blur written plainly: three passes of the whole image across and down,
// every box summed afresh, edges extended, each pass rounded to nearest.
std::vector<int> plainBlur(std::vector<int> values, int w, int h, int k)
{
    const int r = k / 2;
    std::vector<int> across(values.size());
    // Coordinates outside the image move to the nearest edge pixel, so at x = 0 a box of 3 reads
    // columns 0, 0 and 1.
    const auto at = [&](const std::vector<int>& v, int x, int y) {
        return v[std::size_t(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))];
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += at(values, x + i, y);
                // Adding half a box before dividing rounds to nearest in whole numbers: a sum of
                // 170 with k = 3 gives 343 / 6 = 57. It relies on sums that are not negative. The
                // second buffer keeps later boxes in the row from reading values already blurred.
                across[std::size_t(y * w + x)] = (2 * sum + k) / (2 * k);
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += at(across, x, y + i);
                values[std::size_t(y * w + x)] = (2 * sum + k) / (2 * k);
            }
        }
    }
    return values;
}

// Alphas of a w × h image: a scatter of values in rows [from, to), zero
// elsewhere.
std::vector<int> scatter(int w, int h, int from, int to)
{
    std::vector<int> values(std::size_t(w * h), 0);
    std::uint32_t seed = 12345;
    for (int y = std::max(from, 0); y < std::min(to, h); ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte decides whether there is ink, which holds for 86 of its 256 values, and
            // the next byte gives the alpha, so the two share no bits.
            values[std::size_t(y * w + x)] = (seed >> 24) % 3 == 0 ? int(seed >> 16) & 255 : 0;
        }
    }
    return values;
}

TEST(DesktopLyricsBoxBlur, AlphaPlaneAndColouredImageBlurAsThePlainPasses)
{
    struct Case {
        const char* what;
        int width;
        int height;
        int inkFrom; // rows [inkFrom, inkTo) hold anything
        int inkTo;
        double radius;
    };
    const Case cases[] = {
        {"a band in the middle, box of 3", 40, 30, 12, 16, 1.5},
        {"a band in the middle, box of 9", 40, 40, 18, 20, 4},
        {"ink on the top and bottom edges", 25, 20, 0, 20, 1.5},
        {"ink on the top edge only", 25, 20, 0, 2, 4},
        {"ink on the bottom edge only", 25, 20, 18, 20, 4},
        {"a box wider than the image", 6, 5, 1, 4, 40},
        {"one pixel", 1, 1, 0, 1, 4},
        {"nothing drawn", 12, 9, 0, 0, 4},
    };
    for (const Case& c : cases) {
        const std::vector<int> alphas = scatter(c.width, c.height, c.inkFrom, c.inkTo);
        const std::vector<int> expected =
            plainBlur(alphas, c.width, c.height, kernelSize(c.radius, c.width, c.height));

        Plane plane(c.width, c.height);
        std::copy(alphas.begin(), alphas.end(), plane.values.begin());
        blur(plane, c.radius);
        EXPECT_EQ(std::vector<int>(plane.values.begin(), plane.values.end()), expected) << c.what;

        // The same alphas as a premultiplied image of one colour: its alpha
        // is the plane's.
        QImage image(c.width, c.height, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int a = alphas[std::size_t(y * c.width + x)];
                // Premultiplied channels may not exceed alpha, so the colour is scaled by hand: an
                // alpha of 128 gives 100, 50 and 25.
                image.setPixel(x, y, qRgba(a * 200 / 255, a * 100 / 255, a * 50 / 255, a));
            }
        }
        const QImage soft = blurred(image, c.radius);
        ASSERT_EQ(soft.size(), image.size()) << c.what;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(qAlpha(soft.pixel(x, y)), expected[std::size_t(y * c.width + x)])
                    << c.what << " at " << x << "," << y;
        }
    }
}

} // namespace
} // namespace larkspin
