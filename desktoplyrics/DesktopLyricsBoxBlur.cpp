#include "desktoplyrics/DesktopLyricsBoxBlur.h"

#include <algorithm>
#include <cmath>

namespace larkspin::DesktopLyricsBoxBlur {

namespace {

// One box pass along a line of n pixels of four channels, step bytes apart;
// reads past either end repeat the edge pixel.
void boxLine(const uchar* in, uchar* out, int n, qsizetype step, int k)
{
    const int r = k / 2;
    const auto at = [&](int i) { return in + qsizetype(std::clamp(i, 0, n - 1)) * step; };
    unsigned sum[4] = {0, 0, 0, 0};
    for (int i = -r; i <= r; ++i) {
        const uchar* p = at(i);
        for (int c = 0; c < 4; ++c)
            sum[c] += p[c];
    }
    const unsigned half = unsigned(k / 2);
    for (int x = 0; x < n; ++x) {
        uchar* o = out + qsizetype(x) * step;
        for (int c = 0; c < 4; ++c)
            o[c] = uchar((sum[c] + half) / unsigned(k));
        const uchar* enter = at(x + r + 1);
        const uchar* leave = at(x - r);
        for (int c = 0; c < 4; ++c)
            sum[c] += unsigned(enter[c]) - unsigned(leave[c]);
    }
}

// A k × k box from one image into another of the same shape and format:
// across into a third, then down.
void boxPass(const QImage& from, QImage& to, QImage& across, int k)
{
    const int w = from.width();
    const int h = from.height();
    for (int y = 0; y < h; ++y)
        boxLine(from.constScanLine(y), across.scanLine(y), w, 4, k);
    const qsizetype fromLine = across.bytesPerLine();
    const uchar* source = across.constBits();
    uchar* target = to.bits();
    for (int x = 0; x < w; ++x)
        boxLine(source + qsizetype(x) * 4, target + qsizetype(x) * 4, h, fromLine, k);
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
    boxPass(bitmap, scratch, across, k);
    boxPass(scratch, bitmap, across, k);
    boxPass(bitmap, scratch, across, k);
    scratch.setDotsPerMeterX(image.dotsPerMeterX());
    scratch.setDotsPerMeterY(image.dotsPerMeterY());
    return scratch;
}

} // namespace larkspin::DesktopLyricsBoxBlur
