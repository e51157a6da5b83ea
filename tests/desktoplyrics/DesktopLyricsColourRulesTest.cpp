/*
 * Pins down the colour arithmetic behind the desktop lyrics: brightness measures, blending, hue
 * and saturation, accent swatches, readable text and the average colour of a bitmap region. The
 * tests build on one another's subjects, since contrast rests on relative luminance and the
 * lightened text is a blend towards white. Inputs out of range and NaN channels appear throughout,
 * because each rule has its own point at which it clamps. Optional answers go through
 * expectColour(), which treats no colour as a result to be matched like any other.
 */
#include "desktoplyrics/DesktopLyricsColourRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace larkspin {
namespace {

namespace Cinema = DesktopLyricsCinema;
using Colour = DesktopLyricsColour;

// Clamping turns a NaN channel into 0, as the cases with it below expect.
constexpr double channelNaN = std::numeric_limits<double>::quiet_NaN();
constexpr Colour colourWhite{1, 1, 1};
constexpr Colour colourBlack{0, 0, 0};

// A grey whose relative luminance is the given one.
Colour greyOfLuminance(double luminance)
{
    // Inverts the power part of the sRGB curve. The three channel weights add up to 1, so a grey's
    // luminance is the linear value of its channel. Very dark greys lie on the linear part of the
    // curve and are not covered; the tests ask for 0.29, 0.3 and 0.5.
    const double c = std::pow(luminance, 1 / 2.4) * 1.055 - 0.055;
    return {c, c, c};
}

double contrastOf(const Colour& a, const Colour& b)
{
    const double la = Cinema::relativeLuminance(a);
    const double lb = Cinema::relativeLuminance(b);
    // The WCAG contrast ratio. Taking the lighter colour as the numerator makes the order of the
    // arguments irrelevant; black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void expectColour(const std::optional<Colour>& actual, const std::optional<Colour>& expected, const char* name)
{
    // Guards the dereferences below. A failure here leaves just this helper, so the remaining
    // cases of the calling test still run.
    ASSERT_EQ(actual.has_value(), expected.has_value()) << name;
    if (!expected)
        return;
    EXPECT_NEAR(actual->red, expected->red, 1e-12) << name;
    EXPECT_NEAR(actual->green, expected->green, 1e-12) << name;
    EXPECT_NEAR(actual->blue, expected->blue, 1e-12) << name;
}

TEST(DesktopLyricsColourRules, brightnessClampsEachChannelFirst)
{
    struct Case {
        const char* name;
        Colour colour;
        double luma;
        double luminance;
    };
    // Luma weighs the channels as they are, luminance after undoing the sRGB curve. {2, -1, 0.5}
    // is first clamped to {1, 0, 0.5}, which gives a luma of 0.2126 + 0.0722 * 0.5 = 0.2487. The
    // channel 0.04045 is the top of the curve's linear part.
    const Case cases[] = {
        {"white", colourWhite, 1, 1},
        {"black", colourBlack, 0, 0},
        {"out of range and negative", {2, -1, 0.5}, 0.2487, 0.2126 + 0.0722 * 0.21404114048223255},
        {"NaN is dark", {channelNaN, channelNaN, channelNaN}, 0, 0},
        {"green weighs most", {0, 1, 0}, 0.7152, 0.7152},
        {"dark channels are linear", {0.04045, 0.04045, 0.04045}, 0.04045, 0.04045 / 12.92},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Cinema::luma(c.colour), c.luma) << c.name;
        EXPECT_DOUBLE_EQ(Cinema::relativeLuminance(c.colour), c.luminance) << c.name;
    }
    EXPECT_NEAR(Cinema::relativeLuminance(greyOfLuminance(0.5)), 0.5, 1e-12);
}

TEST(DesktopLyricsColourRules, mixClampsTheAmountAndTheResultButNotTheInputs)
{
    struct Case {
        const char* name;
        Colour a;
        Colour b;
        double t;
        Colour mixed;
    };
    // The second case tells the order apart: a quarter of the way from 2 to 0 is 1.5, clamped to
    // 1, whereas clamping the input first would give 0.75.
    const Case cases[] = {
        {"a quarter of the way", {0, 0.4, 1}, {1, 0.8, 0}, 0.25, {0.25, 0.5, 0.75}},
        {"the inputs are blended unclamped", {2, -1, 0.5}, colourBlack, 0.25, {1, 0, 0.375}},
        {"amount above 1 is all of b", colourBlack, {0.2, 0.4, 0.6}, 3, {0.2, 0.4, 0.6}},
        {"negative amount is all of a", {0.2, 0.4, 0.6}, colourWhite, -1, {0.2, 0.4, 0.6}},
        {"NaN amount is all of a", {0.2, 0.4, 0.6}, colourWhite, channelNaN, {0.2, 0.4, 0.6}},
    };
    for (const Case& c : cases)
        expectColour(Cinema::mix(c.a, c.b, c.t), c.mixed, c.name);
}

TEST(DesktopLyricsColourRules, hsbReadsTheUnclampedColour)
{
    struct Case {
        const char* name;
        Colour colour;
        double hue;
        double saturation;
        double brightness;
    };
    // The sector follows the largest channel. For {1, 0, 1} red leads and (0 - 1) / 1 * 60 is -60,
    // which wraps to 300. For {0, 0.5, 1} blue leads and (4 - 0.5) * 60 is 210. A largest channel
    // of 0 or less answers zeros, as saturation would divide by it.
    const Case cases[] = {
        {"red", {1, 0, 0}, 0, 1, 1},
        {"a hue below red wraps to 300", {1, 0, 1}, 300, 1, 1},
        {"green sector", {0.2, 0.4, 0.2}, 120, 0.5, 0.4},
        {"blue sector", {0, 0.5, 1}, 210, 1, 1},
        {"grey has no hue", {0.3, 0.3, 0.3}, 0, 0, 0.3},
        {"black", colourBlack, 0, 0, 0},
        {"negative brightness answers zero", {-1, -2, -3}, 0, 0, 0},
        {"not clamped", {2, 0, 0}, 0, 1, 2},
    };
    for (const Case& c : cases) {
        const Cinema::HSB hsb = Cinema::hsb(c.colour);
        EXPECT_DOUBLE_EQ(hsb.hue, c.hue) << c.name;
        EXPECT_DOUBLE_EQ(hsb.saturation, c.saturation) << c.name;
        EXPECT_DOUBLE_EQ(hsb.brightness, c.brightness) << c.name;
    }
}

// An empty swatch means the colour is expected to be turned down.
struct SwatchCase {
    const char* name;
    Colour colour;
    std::optional<Colour> swatch;
};

TEST(DesktopLyricsColourRules, softSwatchIsALightPastelOfColoursOnly)
{
    // The answer keeps the hue, caps the HSL saturation at 0.85, and starts at lightness 0.66,
    // rising by 0.02 until it is light enough. Red ends at 0.70 with a chroma of 0.6 * 0.85 =
    // 0.51, so its channels are 0.70 plus and minus 0.255. Green keeps its own saturation of 0.6
    // and needs no step. The near white has full HSL saturation and is still turned down, so
    // saturation alone does not earn a swatch.
    const SwatchCase cases[] = {
        {"grey", {0.5, 0.5, 0.5}, std::nullopt},
        {"white", colourWhite, std::nullopt},
        {"near black", {0.02, 0.01, 0.01}, std::nullopt},
        {"near white", {1, 0.97, 0.97}, std::nullopt},
        {"hardly saturated", {0.52, 0.48, 0.48}, std::nullopt},
        {"NaN", {channelNaN, channelNaN, channelNaN}, std::nullopt},
        {"dark green is light enough at once", {0.1, 0.4, 0.1}, Colour{0.456, 0.864, 0.456}},
        {"red is lightened twice", {1, 0, 0}, Colour{0.955, 0.445, 0.445}},
        {"blue is lightened five times", {0, 0, 1}, Colour{0.556, 0.556, 0.964}},
        {"clamped before use", {2, -1, channelNaN}, Colour{0.955, 0.445, 0.445}},
    };
    for (const SwatchCase& c : cases)
        expectColour(Cinema::softSwatch(c.colour), c.swatch, c.name);

    // The lightening stops at the first step that reaches a luminance of 0.3.
    const Colour blue = *Cinema::softSwatch({0, 0, 1});
    EXPECT_GE(Cinema::relativeLuminance(blue), 0.3);
    // Blue settled at lightness 0.76. The colour one step before it is rebuilt by hand from the
    // same saturation of 0.85, to show that it falls short of 0.3.
    const double oneStepDarker = 0.76 - 0.02;
    const double chroma = (1 - std::abs(2 * oneStepDarker - 1)) * 0.85;
    const double grey = oneStepDarker - chroma / 2;
    EXPECT_LT(Cinema::relativeLuminance({grey, grey, grey + chroma}), 0.3);
}

TEST(DesktopLyricsColourRules, vividSwatchIsSaturatedAndBright)
{
    // Brightness is raised to at least 0.85 and saturation held between 0.55 and 0.85. {0.9, 0.7,
    // 0.9} has a saturation of 0.22, so its lowest channel becomes 0.9 * (1 - 0.55) = 0.405. The
    // colour at 0.08 is strongly saturated and is still turned down for being dark.
    const SwatchCase cases[] = {
        {"dark red", {0.3, 0.05, 0.05}, Colour{0.85, 0.85 - 0.85 * (0.25 / 0.3), 0.85 - 0.85 * (0.25 / 0.3)}},
        {"pure blue keeps its brightness, saturation capped", {0, 0, 1}, Colour{0.15, 0.15, 1}},
        {"a weak tint is raised to 0.55", {0.9, 0.7, 0.9}, Colour{0.9, 0.405, 0.9}},
        {"near black", {0.05, 0.05, 0.05}, std::nullopt},
        {"dark but coloured at 0.08", {0.08, 0.01, 0.01}, std::nullopt},
        {"grey", {0.6, 0.57, 0.57}, std::nullopt},
        {"NaN", {channelNaN, 0, 0}, std::nullopt},
    };
    for (const SwatchCase& c : cases)
        expectColour(Cinema::vividSwatch(c.colour), c.swatch, c.name);

    const Cinema::HSB red = Cinema::hsb(*Cinema::vividSwatch({0.3, 0.05, 0.05}));
    EXPECT_DOUBLE_EQ(red.brightness, 0.85);
    EXPECT_NEAR(red.saturation, 0.25 / 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(red.hue, 0);
}

struct TextCase {
    const char* name;
    Colour text;
    Colour background;
    Colour answer;
};

TEST(DesktopLyricsColourRules, readableLightensTextJustEnough)
{
    const Colour midBackground = greyOfLuminance(0.5);
    // On black, 3:1 needs a luminance of 3 * 0.05 - 0.05 = 0.1, a grey of about 0.3492. The answer
    // is 358 / 1024, the first multiple of 1/1024 that reaches it. Against a luminance of 0.5 even
    // white gives just 1.05 / 0.55 = 1.9, so white is the best there is, while black already has
    // 11.
    const TextCase cases[] = {
        {"black on black: the lightest grey that reaches 3:1", colourBlack, colourBlack,
         {0.349609375, 0.349609375, 0.349609375}},
        {"blue on near black", {0, 0, 1}, {0.02, 0.02, 0.05}, {0.2080078125, 0.2080078125, 1}},
        {"black on a bright background is already readable", colourBlack, midBackground, colourBlack},
        {"grey where even white is not readable becomes white", greyOfLuminance(0.3), midBackground,
         colourWhite},
        {"readable text comes back clamped", {1.5, channelNaN, 1}, colourBlack, {1, 0, 1}},
    };
    for (const TextCase& c : cases)
        expectColour(Cinema::readable(c.text, c.background), c.answer, c.name);

    // Within 0.001 of the least colourWhite that reads.
    const Colour grey = Cinema::readable(colourBlack, colourBlack);
    EXPECT_GE(contrastOf(grey, colourBlack), 3);
    // Blending black towards white by t gives a grey of t, so grey.red is also the amount that was
    // blended in, and 0.001 less must fail.
    EXPECT_LT(contrastOf(Cinema::mix(colourBlack, colourWhite, grey.red - 0.001), colourBlack), 3);
}

TEST(DesktopLyricsColourRules, readableInStepsLightensInFivePercentSteps)
{
    const Colour midBackground = greyOfLuminance(0.5);
    const Colour darkGrey = greyOfLuminance(0.29);
    // Each step blends from the original text, not from the step before: seven steps are 7 * 0.05
    // = 0.35, and dark red after six has 0.3 + 0.7 * 0.3 = 0.51 in red. The dark grey on itself
    // reaches about 2.95 after nineteen steps and 3.09 on white, so it needs all twenty.
    const TextCase cases[] = {
        {"black on black: seven steps", colourBlack, colourBlack, {0.35, 0.35, 0.35}},
        {"dark red on black: six steps", {0.3, 0, 0}, colourBlack, {0.51, 0.3, 0.3}},
        {"already readable", colourBlack, midBackground, colourBlack},
        {"twenty steps end on white", darkGrey, darkGrey, colourWhite},
        {"white at worst", greyOfLuminance(0.3), midBackground, colourWhite},
    };
    for (const TextCase& c : cases)
        expectColour(Cinema::readableInSteps(c.text, c.background), c.answer, c.name);
}

TEST(DesktopLyricsColourRules, mostSaturatedSwatchPicksARepresentativeVividHue)
{
    const Colour grey{0.5, 0.5, 0.5};
    const auto repeated = [](const Colour& colour, int count) { return QList<Colour>(count, colour); };
    struct Case {
        const char* name;
        QList<Colour> colours;
        double minimumBrightness;
        std::optional<Colour> swatch;
    };
    // Colours are grouped by hue. A group needs a large enough share of the list, not a fixed
    // count: one of a hundred fails, but one of three passes in the tie. Within the winning group
    // the colour at the 75th percentile of saturation is taken; of 0.2, 0.4, 0.6, 0.8 and 1 that
    // is 0.8, hence {1, 0.2, 0.2}. The tie lists blue first, so the answer red cannot come from
    // the order of the input.
    const Case cases[] = {
        {"no colours", {}, 0.35, std::nullopt},
        {"greys only", {grey, colourWhite, colourBlack, {0.5, 0.48, 0.48}}, 0.35, std::nullopt},
        {"all darker than the minimum", repeated({0.3, 0, 0}, 4), 0.35, std::nullopt},
        {"the second try takes dark colours", repeated({0.3, 0, 0}, 4), 0.12, Colour{0.3, 0, 0}},
        {"one of a hundred is too few", repeated(grey, 99) << Colour{1, 0, 0}, 0.35, std::nullopt},
        {"two of a hundred are enough", repeated(grey, 98) << Colour{1, 0, 0} << Colour{1, 0, 0}, 0.35,
         Colour{1, 0, 0}},
        {"a small, saturated bucket beats a big, pale one",
         repeated({0.5, 0.5, 1}, 40) << repeated({1, 0, 0}, 10), 0.35, Colour{1, 0, 0}},
        {"the 75th percentile of saturation",
         {{1, 0.8, 0.8}, {1, 0, 0}, {1, 0.4, 0.4}, {1, 0.2, 0.2}, {1, 0.6, 0.6}}, 0.35, Colour{1, 0.2, 0.2}},
        {"a tie keeps the lower hue", {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, 0.35, Colour{1, 0, 0}},
        {"the picked colour is clamped", {{2, -1, channelNaN}}, 0.35, Colour{1, 0, 0}},
    };
    for (const Case& c : cases)
        expectColour(Cinema::mostSaturatedSwatch(c.colours, c.minimumBrightness), c.swatch, c.name);
}

// 4 × 2 pixels, premultiplied RGBA, rows top to bottom:
//   opaque red   | half-transparent colourWhite | transparent | opaque blue
//   opaque green | opaque green           | transparent | opaque blue
const std::vector<std::uint8_t> fourByTwo{
    255, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0, 0, 0, 255, 255,
    0,   255, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255,
};

TEST(DesktopLyricsColourRules, averageColourWeighsPixelsByCoverage)
{
    struct Case {
        const char* name;
        QRectF region;
        std::optional<Colour> average;
    };
    // Regions are fractions of the bitmap, so 0.25 by 0.5 is one pixel. The channel sums are
    // divided by the alpha sum, which undoes the premultiplication: red and half-transparent white
    // add up to an alpha of 255 + 128 = 383, with 383 in red and 128 in green and blue. An alpha
    // sum of 0 has no average. The point (0.8, 0.6) falls in column 3, row 1.
    const Case cases[] = {
        {"one opaque pixel", {0, 0, 0.25, 0.5}, Colour{1, 0, 0}},
        {"a half-transparent pixel counts at its full colour", {0.25, 0, 0.25, 0.5}, Colour{1, 1, 1}},
        {"coverage weighted", {0, 0, 0.5, 0.5}, Colour{1, 128 / 383.0, 128 / 383.0}},
        {"fully transparent column", {0.5, 0, 0.25, 1}, std::nullopt},
        {"a zero-size region reads the pixel at that point", {0.8, 0.6, 0, 0}, Colour{0, 0, 1}},
        {"a region beyond the bitmap is held inside it", {-3, 0.6, 2, 9}, Colour{0, 1, 0}},
        {"a region past the right edge reads the last column", {5, 0, 1, 1}, Colour{0, 0, 1}},
        {"a negative size is the mirror image", {0.5, 1, -0.5, -0.5}, Colour{0, 1, 0}},
        {"NaN edges count as 0", {channelNaN, channelNaN, channelNaN, channelNaN}, Colour{1, 0, 0}},
        {"transparent and opaque: the transparent adds nothing", {0.5, 0, 0.5, 1}, Colour{0, 0, 1}},
    };
    for (const Case& c : cases)
        expectColour(Cinema::averageColour(fourByTwo.data(), fourByTwo.size(), 4, 2, c.region), c.average, c.name);
}

TEST(DesktopLyricsColourRules, averageColourRefusesBitmapsThatAreNotThere)
{
    const QRectF all{0, 0, 1, 1};
    // One byte short of the 4 * 2 * 4 = 32 that the size calls for.
    EXPECT_FALSE(Cinema::averageColour(fourByTwo.data(), fourByTwo.size() - 1, 4, 2, all));
    EXPECT_FALSE(Cinema::averageColour(fourByTwo.data(), fourByTwo.size(), 0, 2, all));
    EXPECT_FALSE(Cinema::averageColour(fourByTwo.data(), fourByTwo.size(), 4, -1, all));
    EXPECT_FALSE(Cinema::averageColour(nullptr, fourByTwo.size(), 4, 2, all));
    // A claimed size whose byte count overflows a 64-bit product.
    EXPECT_FALSE(Cinema::averageColour(fourByTwo.data(), fourByTwo.size(), std::numeric_limits<int>::max(),
                                     std::numeric_limits<int>::max(), all));
    // Only the byte count ties the size to the data, so another shape with the same 32 bytes is
    // accepted.
    EXPECT_TRUE(Cinema::averageColour(fourByTwo.data(), fourByTwo.size(), 2, 4, all)) << "the same bytes as 2 × 4";
}

} // namespace
} // namespace larkspin
