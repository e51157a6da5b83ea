#pragma once

#include <QImage>
#include <QString>

// How a cover is shaped for display: dark letterbox bars cut off, the
// wide-or-square decision, and a small vivid blurred copy to fill space
// behind a fitted cover. Pure functions on images.
namespace larkspin::ArtworkImagePolicy {

struct Trim {
    QImage image;       // the cropped image, or the input when nothing was cut
    bool analysed = false; // false when the image was refused before analysis (not worth caching)
};

Trim letterboxTrimmed(const QImage& image);
// Width over height of the trimmed image; 1 for an empty one.
double tileAspect(const QImage& trimmed);
// Covers further than 0.06 from square are fitted over their backdrop.
bool fitsOverFill(double aspect);
// "artwork tile: raw=WxH points=WxH trimmed=WxH aspect=A.AA branch=…"
QString tileLogLine(const QImage& raw, const QImage& trimmed, double aspect);
// At most 96 pixels on its longer side, saturation 1.7, brightness 0.12,
// contrast 0.92, Gaussian blur of sigma 7 with edges repeated outwards.
QImage backdrop(const QImage& image);

} // namespace larkspin::ArtworkImagePolicy
