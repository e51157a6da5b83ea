#include "desktoplyrics/DesktopLyricsBoxBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace larkspin::DesktopLyricsBoxBlur {

namespace {

// Dividing by the box's width as a multiply: a division per channel would
// cost more than all the rest of a pass.
struct Average {
    explicit Average(int k)
        : reciprocal((std::uint64_t(1) << 32) / std::uint64_t(k))
    {
    }
    uchar operator()(std::uint64_t sum) const { return uchar((sum * reciprocal + (std::uint64_t(1) << 31)) >> 32); }

    std::uint64_t reciprocal;
};

// One box pass along each row: pixels past either end repeat the edge one.
void boxAcross(const QImage& from, QImage& to, int k)
{
    const int w = from.width();
    const int r = k / 2;
    const Average average(k);
    for (int y = 0; y < from.height(); ++y) {
        const uchar* in = from.constScanLine(y);
        uchar* out = to.scanLine(y);
        const auto at = [&](int x) { return in + 4 * std::clamp(x, 0, w - 1); };
        std::uint32_t sum[4] = {0, 0, 0, 0};
        for (int i = -r; i <= r; ++i) {
            for (int c = 0; c < 4; ++c)
                sum[c] += at(i)[c];
        }
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c)
                out[4 * x + c] = average(sum[c]);
            const uchar* enter = at(x + r + 1);
            const uchar* leave = at(x - r);
            for (int c = 0; c < 4; ++c)
                sum[c] += std::uint32_t(enter[c]) - std::uint32_t(leave[c]);
        }
    }
}

// One box pass down each column, a row at a time so that memory is read in
// order: a running sum per channel of the row.
void boxDown(const QImage& from, QImage& to, int k, std::vector<std::uint32_t>& sum)
{
    const int h = from.height();
    const int r = k / 2;
    const Average average(k);
    const std::size_t n = std::size_t(from.width()) * 4;
    const auto row = [&](int y) { return from.constScanLine(std::clamp(y, 0, h - 1)); };
    sum.assign(n, 0);
    for (int i = -r; i <= r; ++i) {
        const uchar* p = row(i);
        for (std::size_t j = 0; j < n; ++j)
            sum[j] += p[j];
    }
    for (int y = 0; y < h; ++y) {
        uchar* out = to.scanLine(y);
        for (std::size_t j = 0; j < n; ++j)
            out[j] = average(sum[j]);
        const uchar* enter = row(y + r + 1);
        const uchar* leave = row(y - r);
        for (std::size_t j = 0; j < n; ++j)
            sum[j] += std::uint32_t(enter[j]) - std::uint32_t(leave[j]);
    }
}

} // namespace

int kernelSize(double radius, int width, int height)
{
    const int widest = 2 * std::max({width, height, 1}) + 1;
    const double wanted = std::isnan(radius) ? 0 : std::round(radius * 2);
    if (wanted >= widest)
        return widest;
    const int k = int(std::max(0.0, wanted)) | 1;
    return k < 4 ? 3 : k;
}

QImage blurred(const QImage& image, double radius)
{
    if (image.isNull())
        return {};
    QImage bitmap = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return {};
    const int k = kernelSize(radius, bitmap.width(), bitmap.height());
    QImage scratch(bitmap.size(), bitmap.format());
    QImage across(bitmap.size(), bitmap.format());
    if (scratch.isNull() || across.isNull())
        return {};
    // bitmap → scratch → bitmap → scratch, each pass across then down.
    std::vector<std::uint32_t> sums;
    boxAcross(bitmap, across, k);
    boxDown(across, scratch, k, sums);
    boxAcross(scratch, across, k);
    boxDown(across, bitmap, k, sums);
    boxAcross(bitmap, across, k);
    boxDown(across, scratch, k, sums);
    scratch.setDotsPerMeterX(image.dotsPerMeterX());
    scratch.setDotsPerMeterY(image.dotsPerMeterY());
    return scratch;
}

} // namespace larkspin::DesktopLyricsBoxBlur
