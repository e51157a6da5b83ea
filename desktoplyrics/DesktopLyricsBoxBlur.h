#pragma once

#include <QImage>

// The soft blur of the desktop lyrics' line rasters: three passes of a box,
// which come close to a Gaussian at a fraction of its cost. Pure; any thread.
namespace larkspin::DesktopLyricsBoxBlur {

// The box width for a blur of radius pixels: nearest(radius × 2) made odd,
// at least 3, and no wider than twice the longer side of a w × h image.
int kernelSize(double radius, int width, int height);

// image blurred by three k × k box passes, edge pixels extended, as
// premultiplied RGBA; a null image for a null one.
QImage blurred(const QImage& image, double radius);

} // namespace larkspin::DesktopLyricsBoxBlur
