/*
 * Derives display colours from cover pixels and keeps lyric text legible on its background.
 * averageColour and mostSaturatedSwatch reduce many colours to one, softSwatch and vividSwatch
 * reshape one colour through hue and saturation, and readable and readableInSteps lighten text
 * towards white until its contrast reaches 3:1. The swatch and contrast rules clamp their input
 * first, so the hue and luminance arithmetic never meets NaN or a channel out of range. Where no
 * useful colour exists the result is empty, and the caller has to choose a fallback.
 */
#include "desktoplyrics/DesktopLyricsColourRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace larkspin::DesktopLyricsCinema {

namespace {

constexpr DesktopLyricsColour kWhite{1, 1, 1};
// The contrast ratio at which text reads on a background.
constexpr double kReadableContrast = 3;

// Written so that NaN, which fails every comparison, lands on 0.
double clamped(double channel)
{
    if (!(channel >= 0))
        return 0;
    return channel > 1 ? 1 : channel;
}

DesktopLyricsColour clamped(const DesktopLyricsColour& colour)
{
    return {clamped(colour.red), clamped(colour.green), clamped(colour.blue)};
}

// Undoes the sRGB curve, so that luminance weighs light and not encoded values: 0.5 becomes about
// 0.21. Expects a clamped channel.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The order of the arguments doesn't matter. The result runs from 1 for equal luminances to 21 for
// white against black, 1.05 / 0.05.
double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool readableOn(const DesktopLyricsColour& text, double backgroundLuminance)
{
    return contrast(relativeLuminance(text), backgroundLuminance) >= kReadableContrast;
}

// The hue of a colour whose largest channel is above its smallest; the
// sector arithmetic HSL and HSB share.
double hue(const DesktopLyricsColour& c, double max, double min)
{
    // Callers must have ruled out greys, or this is zero and the divisions below fail.
    const double chroma = max - min;
    double sector;
    if (max == c.red)
        sector = std::fmod((c.green - c.blue) / chroma, 6);
    else if (max == c.green)
        sector = (c.blue - c.red) / chroma + 2;
    else
        sector = (c.red - c.green) / chroma + 4;
    const double degrees = sector * 60;
    // Reds leaning to blue come out negative: red 1, green 0, blue 0.5 gives -30°, which wraps to
    // 330°.
    return degrees < 0 ? degrees + 360 : degrees;
}

struct HSL {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
};

HSL hsl(const DesktopLyricsColour& c)
{
    const double max = std::max({c.red, c.green, c.blue});
    const double min = std::min({c.red, c.green, c.blue});
    const double lightness = (max + min) * 0.5;
    // Greys leave here, which also keeps black and white from the division below, where the
    // divisor would be zero.
    if (!(max > min))
        return {0, 0, lightness};
    const double saturation = std::min((max - min) / (1 - std::abs(2 * lightness - 1)), 1.0);
    return {hue(c, max, min), saturation, lightness};
}

DesktopLyricsColour hueComponents(double hue, double chroma)
{
    const double sector = hue / 60;
    // The middle channel rises and falls between neighbouring sectors. Hue 90 with chroma 0.6 is
    // sector 1.5, so x is 0.3 and the result is 0.3, 0.6, 0.
    const double x = chroma * (1 - std::abs(std::fmod(sector, 2) - 1));
    if (sector < 1)
        return {chroma, x, 0};
    if (sector < 2)
        return {x, chroma, 0};
    if (sector < 3)
        return {0, chroma, x};
    if (sector < 4)
        return {0, x, chroma};
    if (sector < 5)
        return {x, 0, chroma};
    return {chroma, 0, x};
}

// The inverse of hsl(). Hue 0, saturation 0.5 and lightness 0.7 give chroma 0.3 and m 0.55, hence
// 0.85, 0.55, 0.55.
DesktopLyricsColour rgb(double hue, double saturation, double lightness)
{
    const double chroma = (1 - std::abs(2 * lightness - 1)) * saturation;
    const double m = chroma * -0.5 + lightness;
    const DesktopLyricsColour c = hueComponents(hue, chroma);
    return {clamped(c.red + m), clamped(c.green + m), clamped(c.blue + m)};
}

// A unit coordinate of the region in pixels; a NaN edge counts as 0.
double inPixels(double unit, int size)
{
    return std::isnan(unit) ? 0 : unit * size;
}

// A rounded pixel edge, kept within lowest … highest before it becomes an int.
int pixelEdge(double edge, int lowest, int highest)
{
    // Compared as doubles, because converting a value outside int's range is undefined. NaN fails
    // the test and gives the lowest edge.
    if (!(edge > lowest))
        return lowest;
    return edge < highest ? int(edge) : highest;
}

} // namespace

// Weighs the encoded channels as they are, unlike relativeLuminance: a grey of 0.5 gives 0.5 here
// and about 0.21 there. The contrast rules need the latter.
double luma(const DesktopLyricsColour& colour)
{
    const DesktopLyricsColour c = clamped(colour);
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

double relativeLuminance(const DesktopLyricsColour& colour)
{
    const DesktopLyricsColour c = clamped(colour);
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

// The amount is clamped too, so t beyond 1 gives b, and a negative or NaN t gives a.
DesktopLyricsColour mix(const DesktopLyricsColour& a, const DesktopLyricsColour& b, double t)
{
    const double amount = clamped(t);
    return {clamped(a.red + (b.red - a.red) * amount), clamped(a.green + (b.green - a.green) * amount),
            clamped(a.blue + (b.blue - a.blue) * amount)};
}

// Doesn't clamp, so callers pass channels already in range. Black and greys return early, since
// they would divide by zero.
HSB hsb(const DesktopLyricsColour& c)
{
    const double max = std::max({c.red, c.green, c.blue});
    const double min = std::min({c.red, c.green, c.blue});
    if (!(max > 0))
        return {};
    if (!(max > min))
        return {0, 0, max};
    return {hue(c, max, min), (max - min) / max, max};
}

std::optional<DesktopLyricsColour> softSwatch(const DesktopLyricsColour& colour)
{
    const HSL c = hsl(clamped(colour));
    // Greys have no hue worth keeping, and near black or white the hue is too faint to rely on.
    if (c.saturation < 0.1 || c.lightness <= 0.02 || c.lightness >= 0.98)
        return std::nullopt;
    const double saturation = std::min(std::max(c.saturation, 0.55), 0.85);
    double lightness = std::min(std::max(c.lightness, 0.66), 0.8);
    DesktopLyricsColour candidate = rgb(c.hue, saturation, lightness);
    // Some hues stay dark at a given lightness. Pure blue starts at 0.66 with a luminance of about
    // 0.17 and is raised in steps of 0.02 to 0.76, where it reaches about 0.32.
    while (relativeLuminance(candidate) < 0.3) {
        const double raised = lightness + 0.02;
        lightness = std::min(raised, 0.9);
        candidate = rgb(c.hue, saturation, lightness);
        // Stops at lightness 0.9 even if the luminance is still short; without this the loop could
        // run forever on the capped value.
        if (raised >= 0.9)
            break;
    }
    return candidate;
}

std::optional<DesktopLyricsColour> vividSwatch(const DesktopLyricsColour& colour)
{
    const HSB c = hsb(clamped(colour));
    if (c.saturation < 0.1 || c.brightness <= 0.08)
        return std::nullopt;
    const double saturation = std::min(std::max(c.saturation, 0.55), 0.85);
    // Dark colours are lifted, bright ones keep their brightness. For 0.4, 0.1, 0.1 saturation
    // stays 0.75 and brightness becomes 0.85, giving 0.85, 0.2125, 0.2125.
    const double brightness = std::max(c.brightness, 0.85);
    const double chroma = saturation * brightness;
    const DesktopLyricsColour components = hueComponents(c.hue, chroma);
    const double m = brightness - chroma;
    return DesktopLyricsColour{clamped(components.red + m), clamped(components.green + m),
                               clamped(components.blue + m)};
}

DesktopLyricsColour readable(const DesktopLyricsColour& text, const DesktopLyricsColour& background)
{
    const DesktopLyricsColour t = clamped(text);
    const double backgroundLuminance = relativeLuminance(background);
    if (readableOn(t, backgroundLuminance))
        return t;
    // Above a luminance of about 0.3 even white stays below 3:1; lighten all
    // the way rather than search for a mix that does not exist.
    if (contrast(1, backgroundLuminance) < kReadableContrast)
        return kWhite;
    double lo = 0;
    double hi = 1;
    // Bisects for the least white that reads. `hi` is readable throughout and `lo` is not; ten
    // halvings bring them within 0.001.
    while (hi - lo > 0.001) {
        const double mid = (lo + hi) * 0.5;
        if (readableOn(mix(t, kWhite, mid), backgroundLuminance))
            hi = mid;
        else
            lo = mid;
    }
    // Returns the `hi` end, since `lo` is still below the contrast.
    return mix(t, kWhite, hi);
}

// Moves in steps of 0.05 instead of bisecting, so the result may be lighter than readable() would
// give. If no step reads, it ends at white.
DesktopLyricsColour readableInSteps(const DesktopLyricsColour& text, const DesktopLyricsColour& background)
{
    const DesktopLyricsColour t = clamped(text);
    const double backgroundLuminance = relativeLuminance(background);
    if (readableOn(t, backgroundLuminance))
        return t;
    double amount = 0;
    DesktopLyricsColour candidate;
    do {
        amount = std::min(amount + 0.05, 1.0);
        candidate = mix(t, kWhite, amount);
    } while (!readableOn(candidate, backgroundLuminance) && amount < 1);
    return candidate;
}

// Sorts the colours into hue buckets, takes one typical strong colour from each bucket that is
// large enough, and returns the one with the best score. Dull and dark colours go into no bucket.
std::optional<DesktopLyricsColour> mostSaturatedSwatch(const QList<DesktopLyricsColour>& colours,
                                                       double minimumBrightness)
{
    struct Entry {
        DesktopLyricsColour colour;
        double saturation;
    };
    constexpr int kBuckets = 12; // of 30° each
    std::array<std::vector<Entry>, kBuckets> buckets;
    for (const DesktopLyricsColour& colour : colours) {
        const DesktopLyricsColour c = clamped(colour);
        const double max = std::max({c.red, c.green, c.blue});
        const double min = std::min({c.red, c.green, c.blue});
        if (!(max > 0) || !(max > min))
            continue;
        const double saturation = (max - min) / max;
        // A hue a hair below 0° can round to 360°, which would index a thirteenth bucket; the min
        // keeps it in the last.
        if (saturation >= 0.1 && max >= minimumBrightness)
            buckets[std::min(int(hue(c, max, min) / 30), kBuckets - 1)].push_back({c, saturation});
    }
    const double total = double(colours.size());
    // A fiftieth of all colours passed in, rejected ones included: 120 colours need a bucket of 3.
    // At least 1 is required, so empty buckets are skipped and size() - 1 below can't wrap.
    const auto minimumSize = static_cast<std::size_t>(std::max(1.0, std::ceil(0.02 * total)));
    std::optional<DesktopLyricsColour> best;
    double bestScore = 0;
    for (std::vector<Entry>& bucket : buckets) {
        if (bucket.size() < minimumSize)
            continue;
        std::ranges::stable_sort(bucket, {}, &Entry::saturation);
        const std::size_t last = bucket.size() - 1;
        // Takes the entry three quarters up the saturation order, index 6 of nine, so a single
        // extreme pixel doesn't decide the colour.
        const Entry& picked = bucket[std::min(last, static_cast<std::size_t>(double(last) * 0.75))];
        // The fourth root lets size count only mildly: a bucket with a sixteenth of the colours
        // still keeps half its saturation as score.
        const double score = std::pow(double(bucket.size()) / total, 0.25) * picked.saturation;
        // Near-equal scores keep the lower hue, so the pick is stable.
        if (!best || score > bestScore + 1e-12) {
            best = picked.colour;
            bestScore = score;
        }
    }
    return best;
}

std::optional<DesktopLyricsColour> averageColour(const std::uint8_t* rgba, std::size_t byteCount, int width,
                                                 int height, const QRectF& region)
{
    if (rgba == nullptr || width < 1 || height < 1)
        return std::nullopt;
    const std::size_t rowBytes = std::size_t(width) * 4;
    // Divided rather than multiplied so that a huge claimed size cannot wrap.
    if (byteCount / rowBytes < std::size_t(height))
        return std::nullopt;
    const QRectF r = region.normalized();
    // Edges round outward to whole pixels and the far edge is at least one past the near one, so
    // even an empty region covers a pixel. On a width of 10, 0.25 to 0.5 reads columns 2 to 4.
    const int x0 = pixelEdge(std::floor(inPixels(r.left(), width)), 0, width - 1);
    const int x1 = pixelEdge(std::ceil(inPixels(r.right(), width)), x0 + 1, width);
    const int y0 = pixelEdge(std::floor(inPixels(r.top(), height)), 0, height - 1);
    const int y1 = pixelEdge(std::ceil(inPixels(r.bottom(), height)), y0 + 1, height);
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = rgba + std::size_t(y) * rowBytes;
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* pixel = row + std::size_t(x) * 4;
            const double a = pixel[3] / 255.0;
            if (a > 0) {
                // Channels are summed unweighted and divided by the alpha sum at the end, which
                // treats them as premultiplied: white at half alpha is stored as about 0.5 and
                // comes back as 1.
                red += pixel[0] / 255.0;
                green += pixel[1] / 255.0;
                blue += pixel[2] / 255.0;
                alpha += a;
            }
        }
    }
    // A fully transparent region has no colour, and the division would be by zero.
    if (alpha == 0)
        return std::nullopt;
    return DesktopLyricsColour{clamped(red / alpha), clamped(green / alpha), clamped(blue / alpha)};
}

} // namespace larkspin::DesktopLyricsCinema
