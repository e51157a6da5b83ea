/*
 * Checks how a cover image becomes an accent colour, an average luminance, a rounded mean colour
 * and a list of samples. Small builders make the images, and tables pair them with hand-worked
 * results, nullopt standing for no answer. Accent and luminance start from the mean of
 * premultiplied bytes, taken without dividing by alpha, while samples have that division applied.
 * The remaining tests settle what flat colours cannot show: rounding, sample order, averaging when
 * shrinking and blur when stretching.
 */
#include "artwork/AccentColorPolicy.h"

#include <gtest/gtest.h>

#include <optional>

using namespace larkspin;
using namespace larkspin::AccentColorPolicy;

namespace {

// Takes an unpremultiplied colour whatever the format, since filling through QColor makes QImage
// convert it. Filling with the raw number would put (200, 100, 50, 128) into a premultiplied
// image, where (100, 50, 25, 128) belongs.
QImage filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(QColor::fromRgba(colour));
    return image;
}

QImage grayscale(int level)
{
    QImage image(16, 16, QImage::Format_Grayscale8);
    // The integer overload of fill writes the level straight into each 8-bit pixel, so 128 is
    // stored as 128 with no colour conversion.
    image.fill(level);
    return image;
}

// Three pixels: red, red, blue, through a colour table.
QImage indexed()
{
    QImage image(3, 1, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    image.setPixel(0, 0, 0);
    image.setPixel(1, 0, 0);
    image.setPixel(2, 0, 1);
    return image;
}

QImage oneOpaquePixel(int side)
{
    QImage image = filled(side, side, qRgba(0, 0, 0, 0));
    // qRgb carries alpha 255, so this one pixel adds 255 to the sums of red and alpha while the
    // others add nothing.
    image.setPixel(side / 2, side / 2, qRgb(255, 0, 0));
    return image;
}

// Red, green / blue, white quadrants.
QImage quadrants()
{
    // At 48 pixels a side each of the 24 x 24 samples covers a 2 x 2 block, and the colour edges
    // at 24 fall between blocks, so no sample mixes two colours.
    QImage image(48, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const bool right = x >= 24;
            const bool bottom = y >= 24;
            image.setPixel(x, y, bottom ? (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255))
                                        : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
        }
    }
    return image;
}

// Expected channels as fractions from 0 to 1, the scale of redF(), not bytes.
struct Rgb {
    double red, green, blue;
};

} // namespace

// Expected accents are worked by hand from the average bytes through
// HSB: saturation x 1.2 (at least 0.35), brightness x 1.1 (at least 0.52).
TEST(AccentColorPolicy, AccentAndLuminanceOfCovers)
{
    struct Case {
        const char* name;
        QImage image;
        std::optional<Rgb> accent;
        std::optional<double> luminance;
    };
    // Mid blue, traced: saturation (200 - 100) / 200 = 0.5 becomes 0.6 and brightness 200 / 255
    // becomes 0.86275, so the lowest channel is 0.86275 x 0.4 = 0.34510. The two large covers lie
    // on either side of 32 bits: 4,000 x 4,000 x 255 is 4,080,000,000 and fits an unsigned sum,
    // 4,200 x 4,200 x 255 is 4,498,200,000 and does not.
    const Case cases[] = {
        {"black: hue 0, floors of saturation and brightness", filled(8, 8, qRgb(0, 0, 0)),
         Rgb{0.52, 0.338, 0.338}, 0.0},
        {"white: saturation raised, brightness kept", filled(8, 8, qRgb(255, 255, 255)),
         Rgb{1.0, 0.65, 0.65}, 1.0},
        {"saturated red kept at 1", filled(8, 8, qRgb(255, 0, 0)), Rgb{1.0, 0.0, 0.0}, 0.2126},
        {"mid blue: both raised by their factors", filled(8, 8, qRgb(100, 150, 200)),
         Rgb{0.34510, 0.60392, 0.86275}, (0.2126 * 100 + 0.7152 * 150 + 0.0722 * 200) / 255},
        // Premultiplied to (100, 50, 25, 128): the accent takes those bytes
        // undivided, so its brightness falls to the floor.
        {"half alpha", filled(8, 8, qRgba(200, 100, 50, 128)), Rgb{0.52, 0.208, 0.052},
         (0.2126 * 100 + 0.7152 * 50 + 0.0722 * 25) / 255},
        {"half alpha, premultiplied words", filled(8, 8, qRgba(200, 100, 50, 128), QImage::Format_ARGB32_Premultiplied),
         Rgb{0.52, 0.208, 0.052}, (0.2126 * 100 + 0.7152 * 50 + 0.0722 * 25) / 255},
        {"white at half alpha reads premultiplied", filled(8, 8, qRgba(255, 255, 255, 128)),
         Rgb{0.55216, 0.35890, 0.35890}, 128.0 / 255},
        {"transparent: no accent, luminance still read", filled(8, 8, qRgba(0, 0, 0, 0)), std::nullopt, 0.0},
        // Mean alpha 2.55 rounds to 3 (above 0.01 x 255); truncated it would be 2.
        {"one opaque pixel in 100", oneOpaquePixel(10), Rgb{0.52, 0.0, 0.0}, 0.2126 * 3 / 255},
        {"one opaque pixel in 400: mean alpha 1", oneOpaquePixel(20), std::nullopt, 0.2126 / 255},
        {"grayscale", grayscale(128), Rgb{0.55216, 0.35890, 0.35890}, 128.0 / 255},
        {"indexed: mean (170, 0, 85)", indexed(), Rgb{0.73333, 0.0, 0.36667}, (0.2126 * 170 + 0.0722 * 85) / 255},
        {"one pixel", filled(1, 1, qRgb(10, 200, 30)), Rgb{0.0, 0.86275, 0.09082},
         (0.2126 * 10 + 0.7152 * 200 + 0.0722 * 30) / 255},
        {"4,000 x 4,000", filled(4000, 4000, qRgb(255, 0, 0), QImage::Format_RGB32), Rgb{1.0, 0.0, 0.0}, 0.2126},
        {"4,200 x 4,200: sums past 32 bits",
         filled(4200, 4200, qRgb(255, 255, 255), QImage::Format_RGBA8888_Premultiplied), Rgb{1.0, 0.65, 0.65}, 1.0},
        {"null image", QImage(), std::nullopt, std::nullopt},
        {"zero width", QImage(0, 10, QImage::Format_ARGB32), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto accent = accentColor(c.image);
        // ASSERT leaves the test on a mismatch, so the expected value read below is known to be
        // set.
        ASSERT_EQ(accent.has_value(), c.accent.has_value());
        if (accent) {
            // Looser than the luminance check, since QColor rounds its channels to 16 bits and the
            // table gives five decimals.
            EXPECT_NEAR(accent->redF(), c.accent->red, 1e-3);
            EXPECT_NEAR(accent->greenF(), c.accent->green, 1e-3);
            EXPECT_NEAR(accent->blueF(), c.accent->blue, 1e-3);
            EXPECT_EQ(accent->alphaF(), 1.0f);
        }
        const auto luminance = averageLuminance(c.image);
        ASSERT_EQ(luminance.has_value(), c.luminance.has_value());
        if (luminance) {
            // The tight tolerance works because the mean is rounded to whole bytes before
            // weighting: for one opaque pixel in 100 red is exactly 3, not 2.55.
            EXPECT_NEAR(*luminance, *c.luminance, 1e-9);
        }
    }
}

TEST(AccentColorPolicy, AreaAverageRoundsTheMeanOfPremultipliedBytes)
{
    // The half-alpha green pixel counts as (0, 128, 0, 128); blue's 255 / 2
    // and alpha's 383 / 2 round up.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 0, 255, 255));
    image.setPixel(1, 0, qRgba(0, 255, 0, 128));
    const auto average = areaAverage(image);
    ASSERT_TRUE(average.has_value());
    EXPECT_EQ(qRed(*average), 5);
    EXPECT_EQ(qGreen(*average), 64);
    EXPECT_EQ(qBlue(*average), 128);
    EXPECT_EQ(qAlpha(*average), 192);
}

TEST(AccentColorPolicy, SamplesOfCovers)
{
    struct Case {
        const char* name;
        QImage image;
        std::optional<Rgb> every; // each sample's colour, all 576 kept
    };
    // 576 is 24 x 24, whatever the size of the cover. The alpha limit lies at a half: 128 / 255 is
    // just over it, 127 / 255 just under.
    const Case cases[] = {
        {"opaque colour", filled(48, 48, qRgb(10, 200, 30)), Rgb{10 / 255.0, 200 / 255.0, 30 / 255.0}},
        {"one pixel stretched", filled(1, 1, qRgb(10, 200, 30)), Rgb{10 / 255.0, 200 / 255.0, 30 / 255.0}},
        // Premultiplied (128, 0, 0, 128): undone, red is whole again.
        {"alpha 128 is kept and undone", filled(48, 48, qRgba(255, 0, 0, 128)), Rgb{1.0, 0.0, 0.0}},
        {"alpha 127 is skipped", filled(48, 48, qRgba(255, 0, 0, 127)), std::nullopt},
        {"transparent", filled(48, 48, qRgba(0, 0, 0, 0)), std::nullopt},
        {"grayscale", grayscale(128), Rgb{128 / 255.0, 128 / 255.0, 128 / 255.0}},
        {"4,000 x 4,000", filled(4000, 4000, qRgb(255, 0, 0), QImage::Format_RGB32), Rgb{1.0, 0.0, 0.0}},
        {"null image", QImage(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = samples(c.image);
        // A cover with no sample left answers nullopt, not an empty list.
        ASSERT_EQ(found.has_value(), c.every.has_value());
        if (!found) {
            continue;
        }
        ASSERT_EQ(found->size(), 576u);
        for (const ColorSample& s : *found) {
            EXPECT_NEAR(s.red, c.every->red, 1e-9);
            EXPECT_NEAR(s.green, c.every->green, 1e-9);
            EXPECT_NEAR(s.blue, c.every->blue, 1e-9);
        }
    }
}

TEST(AccentColorPolicy, SamplesRunTopRowFirstLeftToRight)
{
    const auto found = samples(quadrants());
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 576u);
    // The index is row x 24 + column: 23 ends the first row, 552 = 23 x 24 starts the last and 575
    // ends it.
    const struct {
        std::size_t index;
        Rgb colour;
    } corners[] = {{0, {1, 0, 0}}, {23, {0, 1, 0}}, {552, {0, 0, 1}}, {575, {1, 1, 1}}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(corner.index);
        EXPECT_DOUBLE_EQ((*found)[corner.index].red, corner.colour.red);
        EXPECT_DOUBLE_EQ((*found)[corner.index].green, corner.colour.green);
        EXPECT_DOUBLE_EQ((*found)[corner.index].blue, corner.colour.blue);
    }
}

TEST(AccentColorPolicy, SamplesAverageWhatTheyShrink)
{
    // A one-pixel checkerboard halved: every sample is the grey of a black
    // and a white pair, where picking pixels would give black or white.
    QImage board(48, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            // Each 2 x 2 block holds two white and two black pixels, mean 127.5; rounded to 127 or
            // 128 that is 0.498 or 0.502, inside the tolerance below.
            board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    }
    const auto found = samples(board);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 576u);
    for (const ColorSample& s : *found) {
        EXPECT_NEAR(s.red, 0.5, 0.01);
        EXPECT_NEAR(s.blue, 0.5, 0.01);
    }
}

TEST(AccentColorPolicy, SamplesOfOneOpaquePixelKeepOnlyItsSurroundingsUndone)
{
    // Stretched from 10 to 24 pixels the lone pixel blurs into its
    // neighbours: the faint edge is skipped, the rest undone to pure red,
    // which a forgotten division by alpha would darken.
    const auto found = samples(oneOpaquePixel(10));
    ASSERT_TRUE(found.has_value());
    EXPECT_GT(found->size(), 0u);
    EXPECT_LT(found->size(), 576u);
    for (const ColorSample& s : *found) {
        // Red may be off by a byte step after scaling, and at the lowest kept alpha of 128 one
        // step is 1 / 128, about 0.008.
        EXPECT_NEAR(s.red, 1.0, 0.02);
        EXPECT_NEAR(s.green, 0.0, 1e-9);
        EXPECT_NEAR(s.blue, 0.0, 1e-9);
    }
}
