#include "desktoplyrics/DesktopLyricsBoxBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace larkspin::DesktopLyricsBoxBlur {

namespace {

// Dividing by the box's width as a multiply, in single precision so that
// the passes vectorise: a sum is at most 255 × k, which leaves the product
// far closer to the true quotient than the half that rounding needs.
struct Average {
    explicit Average(int k)
        : inverse(1.0f / float(k))
    {
    }
    uchar operator()(std::int32_t sum) const { return uchar(float(sum) * inverse + 0.5f); }

    float inverse;
};

// Rows of pixels of C bytes each; the stride may add padding.
struct Rows {
    uchar* at(int y) const { return base + qsizetype(y) * stride; }

    uchar* base;
    qsizetype stride;
    int width;
    int height;
};

// One box pass along a row: pixels past either end repeat the edge one.
// The running sums of the row extended by the box's reach on either side
// come first, one add a byte; every box is then the difference of two of
// them, which vectorises.
template <int C>
void boxAcross(const uchar* in, uchar* out, int w, int k, const Average& average, std::vector<std::int32_t>& sums)
{
    const int r = k / 2;
    sums.resize(std::size_t(w + 2 * r + 1) * C);
    std::int32_t* p = sums.data();
    for (int c = 0; c < C; ++c)
        p[c] = 0;
    const auto extend = [&](int i, const uchar* pixel) {
        for (int c = 0; c < C; ++c)
            p[C * (i + 1) + c] = p[C * i + c] + pixel[c];
    };
    int i = 0;
    for (; i < r; ++i)
        extend(i, in);
    for (; i < r + w; ++i)
        extend(i, in + C * (i - r));
    for (; i < w + 2 * r; ++i)
        extend(i, in + C * (w - 1));
    const std::int32_t* leave = p;
    const std::int32_t* enter = p + std::size_t(2 * r + 1) * C;
    const int n = w * C;
    for (int j = 0; j < n; ++j)
        out[j] = average(enter[j] - leave[j]);
}

// One box pass down the columns of rows [first, end), a row at a time so
// that memory is read in order: a running sum per byte of the row. in(y)
// gives any row of the image, rows past its edges repeating the edge ones.
template <class In>
void boxDown(In in, const Rows& out, std::size_t n, int first, int end, int k, std::vector<std::int32_t>& sum)
{
    const int r = k / 2;
    const Average average(k);
    sum.assign(n, 0);
    std::int32_t* s = sum.data();
    for (int i = first - r; i <= first + r; ++i) {
        const uchar* p = in(i);
        for (std::size_t j = 0; j < n; ++j)
            s[j] += p[j];
    }
    for (int y = first; y < end; ++y) {
        uchar* o = out.at(y);
        for (std::size_t j = 0; j < n; ++j)
            o[j] = average(s[j]);
        const uchar* enter = in(y + r + 1);
        const uchar* leave = in(y - r);
        for (std::size_t j = 0; j < n; ++j)
            s[j] += std::int32_t(enter[j]) - std::int32_t(leave[j]);
    }
}

bool blank(const uchar* row, qsizetype bytes)
{
    return std::all_of(row, row + bytes, [](uchar v) { return v == 0; });
}

// Three passes across and down, in place. Only the rows within the blur's
// reach of anything drawn can change: the rest stay zero and are neither
// read nor written, which spares most of a line of glyphs in a tall image.
template <int C>
void blurRows(const Rows& image, int k)
{
    const qsizetype bytes = qsizetype(image.width) * C;
    int first = 0;
    while (first < image.height && blank(image.at(first), bytes))
        ++first;
    if (first == image.height)
        return;
    int last = image.height - 1;
    while (blank(image.at(last), bytes))
        --last;
    const int reach = 3 * (k / 2);
    const int begin = std::max(0, first - reach);
    const int end = std::min(image.height, last + 1 + reach);

    // Each pass goes across into the band's scratch rows and back down. The
    // scratch stays with the thread for its next blur: fresh pages of
    // memory cost more than the passes.
    thread_local std::vector<uchar> scratch;
    thread_local std::vector<uchar> zero;
    thread_local std::vector<std::int32_t> sums;
    scratch.resize(std::size_t(end - begin) * std::size_t(bytes));
    zero.assign(std::size_t(bytes), 0);
    const auto band = [&](int y) { return scratch.data() + qsizetype(y - begin) * bytes; };
    const auto across = [&](int y) -> const uchar* {
        y = std::clamp(y, 0, image.height - 1);
        return y >= begin && y < end ? band(y) : zero.data();
    };
    const Average average(k);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = begin; y < end; ++y)
            boxAcross<C>(image.at(y), band(y), image.width, k, average, sums);
        boxDown(across, image, std::size_t(bytes), begin, end, k, sums);
    }
}

} // namespace

Plane::Plane(int width, int height)
{
    reset(width, height);
}

void Plane::reset(int width, int height)
{
    this->width = std::max(width, 0);
    this->height = std::max(height, 0);
    values.assign(std::size_t(this->width) * std::size_t(this->height), 0);
}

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
    if (bitmap.isNull() || bitmap.bits() == nullptr)
        return {};
    const int k = kernelSize(radius, bitmap.width(), bitmap.height());
    blurRows<4>({bitmap.bits(), bitmap.bytesPerLine(), bitmap.width(), bitmap.height()}, k);
    return bitmap;
}

void blur(Plane& plane, double radius)
{
    if (plane.values.empty())
        return;
    const int k = kernelSize(radius, plane.width, plane.height);
    blurRows<1>({plane.values.data(), plane.width, plane.width, plane.height}, k);
}

} // namespace larkspin::DesktopLyricsBoxBlur
