/*
 * Prepares covers for display: letterboxTrimmed() cuts dark bars off, tileAspect() and
 * fitsOverFill() decide from the result how a tile shows it, and backdrop() makes a small blurred
 * version. Bars are measured on a reduced sample and the cut is then scaled up to the full image.
 * The functions share no state, and each returns a new image or the one it was given.
 */
#include "artwork/ArtworkImagePolicy.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace larkspin::ArtworkImagePolicy {

namespace {

constexpr int kDarkLevel = 18;

bool isDark(const uchar* pixel)
{
    // All three channels must be at or below the level, so a deep but pure blue is not dark. The
    // caller's pixels are premultiplied, which makes transparent ones count as dark.
    return pixel[0] <= kDarkLevel && pixel[1] <= kDarkLevel && pixel[2] <= kDarkLevel;
}

// Rows (or columns) of dark pixels before the first content line.
template <typename IsContent>
int leadingBars(int count, IsContent isContent)
{
    int n = 0;
    while (n < count && !isContent(n)) {
        ++n;
    }
    // Equals count when no line has content.
    return n;
}

// One direction of a two-pass blur over packed RGB floats. The kernel needs an odd length, so that
// it has a middle weight.
void blurPass(std::vector<float>& data, int width, int height, bool horizontal,
              const std::vector<float>& kernel)
{
    const int radius = int(kernel.size() / 2);
    // Results go to a second buffer, because later pixels still need the unblurred neighbours.
    std::vector<float> out(data.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum[3] = {0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                // Past the border the edge pixel is repeated, so the rim does not darken.
                const int sx = horizontal ? std::clamp(x + k, 0, width - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + k, 0, height - 1);
                const float w = kernel[size_t(k + radius)];
                const float* p = &data[size_t((sy * width + sx) * 3)];
                sum[0] += w * p[0];
                sum[1] += w * p[1];
                sum[2] += w * p[2];
            }
            float* o = &out[size_t((y * width + x) * 3)];
            o[0] = sum[0];
            o[1] = sum[1];
            o[2] = sum[2];
        }
    }
    data.swap(out);
}

} // namespace

Trim letterboxTrimmed(const QImage& image)
{
    const int W = image.width();
    const int H = image.height();
    if (image.isNull() || W <= 8 || H <= 8) {
        // The flag tells whether the image could be examined, not whether it was cut: it is false
        // here and true below even when the image comes back whole.
        return {image, false};
    }
    // The longer side is reduced to 160 and never enlarged: 640 x 480 gives a sample of 160 x 120.
    const double s = std::min(160.0 / std::max(W, H), 1.0);
    const int w = std::max(int(std::lround(s * W)), 8);
    const int h = std::max(int(std::lround(s * H)), 8);
    const QImage sample = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                              .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (sample.isNull() || sample.width() != w || sample.height() != h) {
        return {image, false};
    }
    std::vector<int> lightInRow(size_t(h), 0);
    std::vector<int> lightInColumn(size_t(w), 0);
    for (int y = 0; y < h; ++y) {
        const uchar* line = sample.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (!isDark(line + x * 4)) {
                ++lightInRow[size_t(y)];
                ++lightInColumn[size_t(x)];
            }
        }
    }
    // A line is content when more than 2% of it is light, so a few noisy pixels do not end a bar.
    // In a row of 160, 3 light pixels give 150 and fail, 4 give 200 and pass.
    const auto rowIsContent = [&](int y) { return lightInRow[size_t(y)] * 50 > w; };
    const auto columnIsContent = [&](int x) { return lightInColumn[size_t(x)] * 50 > h; };
    const int top = leadingBars(h, rowIsContent);
    // The cap keeps the two bars from overlapping. In an all-dark cover top takes every row and
    // bottom becomes 0, so the smaller of them is 0 and nothing is cut.
    const int bottom = std::min(leadingBars(h, [&](int i) { return rowIsContent(h - 1 - i); }), h - top);
    const int left = leadingBars(w, columnIsContent);
    const int right = std::min(leadingBars(w, [&](int i) { return columnIsContent(w - 1 - i); }), w - left);

    // The smaller bar sets the cut on both sides, which keeps the crop centred and spares content
    // on the narrower side. Bars of 15 and 16 rows in a sample of 120 give 0.125, so 640 x 480
    // loses 60 rows at each end and becomes 640 x 360.
    const double v = double(std::min(top, bottom)) / h;
    const double u = double(std::min(left, right)) / w;
    // A share outside the range means no cut in that direction, not a smaller one. Side bars may
    // be wider: a square picture centred in a 16:9 frame has about 22% on each side.
    const bool vertical = v >= 0.015 && v <= 0.15;
    const bool horizontal = u >= 0.015 && u <= 0.33;
    const int dy = vertical ? int(std::lround(v * H)) : 0;
    const int dx = horizontal ? int(std::lround(u * W)) : 0;
    if ((!vertical && !horizontal) || (dy < 1 && dx < 1)) {
        return {image, true};
    }
    const int cw = W - 2 * dx;
    const int ch = H - 2 * dy;
    if (cw <= 8 || ch <= 8) {
        return {image, true};
    }
    return {image.copy(dx, dy, cw, ch), true};
}

double tileAspect(const QImage& trimmed)
{
    return trimmed.height() > 0 ? double(trimmed.width()) / trimmed.height() : 1.0;
}

bool fitsOverFill(double aspect)
{
    // An aspect of 1.05 still fills the tile, 1.10 does not.
    return std::abs(aspect - 1.0) > 0.06;
}

QString tileLogLine(const QImage& raw, const QImage& trimmed, double aspect)
{
    const auto size = [](const QImage& image) {
        return image.isNull() ? QStringLiteral("?")
                              : QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
    };
    // Points are pixels divided by the device pixel ratio, with the fraction dropped; a null image
    // logs 0x0.
    const double dpr = raw.isNull() ? 1.0 : raw.devicePixelRatio();
    const QString points = QStringLiteral("%1x%2").arg(int(raw.width() / dpr)).arg(int(raw.height() / dpr));
    return QStringLiteral("artwork tile: raw=") + size(raw) + QStringLiteral(" points=") + points
        + QStringLiteral(" trimmed=") + size(trimmed) + QStringLiteral(" aspect=")
        + QString::asprintf("%.2f", aspect) + QStringLiteral(" branch=")
        + (fitsOverFill(aspect) ? QStringLiteral("fit-over-fill") : QStringLiteral("fill"));
}

QImage backdrop(const QImage& image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        return image;
    }
    const double scale = std::min(96.0 / std::max(image.width(), image.height()), 1.0);
    const int w = std::max(1, int(std::lround(image.width() * scale)));
    const int h = std::max(1, int(std::lround(image.height() * scale)));
    const QImage small = image.convertToFormat(QImage::Format_RGBA8888)
                             .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    std::vector<float> rgb(size_t(w * h * 3));
    std::vector<uchar> alpha(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = small.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar* p = line + x * 4;
            float r = p[0] / 255.f, g = p[1] / 255.f, b = p[2] / 255.f;
            const float luma = 0.2125f * r + 0.7154f * g + 0.0721f * b;
            const float saturation = 1.7f, brightness = 0.12f, contrast = 0.92f;
            // Moves each channel away from the pixel's luma. The luma weights add up to 1, so
            // greys keep their value here.
            float c[3] = {luma + saturation * (r - luma), luma + saturation * (g - luma),
                          luma + saturation * (b - luma)};
            for (float& v : c) {
                // Brightness comes before contrast around the middle: a grey of 0.5 becomes 0.12 *
                // 0.92 + 0.5 = 0.6104. Clamping before the blur keeps out-of-range values from
                // spreading to neighbours.
                v = std::clamp(((v + brightness) - 0.5f) * contrast + 0.5f, 0.f, 1.f);
            }
            float* o = &rgb[size_t((y * w + x) * 3)];
            o[0] = c[0];
            o[1] = c[1];
            o[2] = c[2];
            alpha[size_t(y * w + x)] = p[3];
        }
    }
    constexpr float sigma = 7.f;
    // Three sigmas give a radius of 21 and 43 weights.
    const int radius = int(std::ceil(sigma * 3));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float total = 0;
    for (int k = -radius; k <= radius; ++k) {
        const float weight = std::exp(-(k * k) / (2 * sigma * sigma));
        kernel[size_t(k + radius)] = weight;
        total += weight;
    }
    // Makes the weights add up to 1, so the blur neither brightens nor darkens a flat area.
    for (float& weight : kernel) {
        weight /= total;
    }
    // A Gaussian splits into a row pass and a column pass: 86 reads a pixel instead of 43 * 43 =
    // 1849.
    blurPass(rgb, w, h, true, kernel);
    blurPass(rgb, w, h, false, kernel);

    QImage out(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const float* p = &rgb[size_t((y * w + x) * 3)];
            line[x * 4 + 0] = uchar(std::lround(std::clamp(p[0], 0.f, 1.f) * 255));
            line[x * 4 + 1] = uchar(std::lround(std::clamp(p[1], 0.f, 1.f) * 255));
            line[x * 4 + 2] = uchar(std::lround(std::clamp(p[2], 0.f, 1.f) * 255));
            // Alpha comes from the reduced image and is not blurred, so the outline stays sharp.
            line[x * 4 + 3] = alpha[size_t(y * w + x)];
        }
    }
    return out;
}

} // namespace larkspin::ArtworkImagePolicy
