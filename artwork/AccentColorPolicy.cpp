/*
 * Reduces a cover image to a few colour readings. The accent colour and the luminance both start
 * from one rounded mean per channel over the whole image, while the samples come from separate
 * pixels of a smoothly scaled thumbnail. The mean stays premultiplied; only the samples have alpha
 * divided out. Nothing is kept between calls.
 */
#include "artwork/AccentColorPolicy.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace larkspin::AccentColorPolicy {

namespace {

// This format stores red, green, blue, alpha in that byte order on any machine, which the byte
// indexing below relies on.
constexpr QImage::Format kBytesFormat = QImage::Format_RGBA8888_Premultiplied;

QImage inBytesFormat(const QImage& image)
{
    return image.format() == kBytesFormat ? image : image.convertToFormat(kBytesFormat);
}

// Boosts first, then clamps: saturation 0.5 becomes 0.6, and brightness 0.4 becomes 0.44 and is
// lifted to 0.52. Qt reports hue -1 for greys, which fromHsvF would not accept.
QColor normalizedAccent(const QColor& colour)
{
    const float hue = colour.hsvHueF();
    const float saturation = std::min(std::max(colour.hsvSaturationF() * 1.2f, 0.35f), 1.0f);
    const float brightness = std::min(std::max(colour.valueF() * 1.1f, 0.52f), 1.0f);
    return QColor::fromHsvF(hue < 0 ? 0.0f : hue, saturation, brightness, 1.0f);
}

} // namespace

std::optional<QRgb> areaAverage(const QImage& image)
{
    if (image.isNull()) {
        return std::nullopt;
    }
    // 64 bits: a channel's sum over a 4,200 x 4,200 cover passes 2^32.
    std::array<std::uint64_t, 4> sums{};
    const int width = image.width();
    const int height = image.height();
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied) {
        // What JPEG and premultiplied covers decode to: the same premultiplied
        // values as 32-bit words, read in place instead of converted.
        for (int y = 0; y < height; ++y) {
            // QRgb packs its channels into one word, so qRed and the others read them correctly
            // whatever the machine's byte order.
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                sums[0] += qRed(row[x]);
                sums[1] += qGreen(row[x]);
                sums[2] += qBlue(row[x]);
                sums[3] += qAlpha(row[x]);
            }
        }
    } else {
        const QImage bytes = inBytesFormat(image);
        for (int y = 0; y < height; ++y) {
            const uchar* row = bytes.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                sums[0] += row[4 * x];
                sums[1] += row[4 * x + 1];
                sums[2] += row[4 * x + 2];
                sums[3] += row[4 * x + 3];
            }
        }
    }
    const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
    std::array<int, 4> mean{};
    for (int c = 0; c < 4; ++c) {
        // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4 = 2.
        // The count is not zero, as null images have already returned.
        mean[c] = int((sums[c] + count / 2) / count);
    }
    return qRgba(mean[0], mean[1], mean[2], mean[3]);
}

std::optional<QColor> accentColor(const QImage& image)
{
    const auto average = areaAverage(image);
    // In bytes, an average alpha of 2 (0.0078) gives none and 3 (0.0118) passes.
    if (!average || qAlpha(*average) / 255.0 <= 0.01) {
        return std::nullopt;
    }
    return normalizedAccent(QColor(qRed(*average), qGreen(*average), qBlue(*average)));
}

std::optional<double> averageLuminance(const QImage& image)
{
    const auto average = areaAverage(image);
    if (!average) {
        return std::nullopt;
    }
    // A fully transparent image averages to zero bytes, so it reads 0 rather than none.
    return (0.2126 * qRed(*average) + 0.7152 * qGreen(*average) + 0.0722 * qBlue(*average)) / 255.0;
}

std::optional<std::vector<ColorSample>> samples(const QImage& image)
{
    if (image.isNull()) {
        return std::nullopt;
    }
    const QImage thumbnail = inBytesFormat(
        image.scaled(sampleSide, sampleSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    std::vector<ColorSample> kept;
    kept.reserve(std::size_t(sampleSide) * sampleSide);
    for (int y = 0; y < thumbnail.height(); ++y) {
        const uchar* row = thumbnail.constScanLine(y);
        for (int x = 0; x < thumbnail.width(); ++x) {
            const uchar* pixel = row + 4 * x;
            const double alpha = pixel[3] / 255.0;
            // Alpha byte 127 (0.498) is skipped and 128 (0.502) kept, which also keeps the
            // division below away from zero.
            if (alpha <= 0.5) {
                continue;
            }
            // Undoes the premultiplication: a byte of 64 under alpha 128 is 0.251 / 0.502, so 0.5.
            kept.push_back({pixel[0] / 255.0 / alpha, pixel[1] / 255.0 / alpha, pixel[2] / 255.0 / alpha});
        }
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    return kept;
}

} // namespace larkspin::AccentColorPolicy
