#pragma once

#include <QImage>

#include <vector>

// The soft blur of the desktop lyrics' line rasters: three passes of a box,
// which come close to a Gaussian at a fraction of its cost. Pure; any thread.
namespace larkspin::DesktopLyricsBoxBlur {

// One 8-bit channel, rows packed without padding: the coverage of glyphs
// drawn in a single colour, which is all a blur of them needs to move.
struct Plane {
    Plane() = default;
    Plane(int width, int height);

    // width × height zeros, in the memory the plane already holds when it
    // is big enough.
    void reset(int width, int height);

    uchar* row(int y) { return values.data() + std::size_t(y) * std::size_t(width); }
    const uchar* row(int y) const { return values.data() + std::size_t(y) * std::size_t(width); }

    int width = 0;
    int height = 0;
    std::vector<uchar> values; // zero where nothing is drawn
};

// The box width for a blur of radius pixels: nearest(radius × 2) made odd,
// at least 3, and no wider than twice the longer side of a w × h image.
int kernelSize(double radius, int width, int height);

// image blurred by three k × k box passes, edge pixels extended, as
// premultiplied RGBA; a null image for a null one.
QImage blurred(const QImage& image, double radius);

// plane blurred in place by the same passes: exactly the alpha that
// blurred() gives an image of one colour whose alpha is the plane.
void blur(Plane& plane, double radius);

} // namespace larkspin::DesktopLyricsBoxBlur
