#pragma once

#include "ui/lyrics/LyricWipePolicy.h"

#include <QImage>

class QTextLayout;

// The wipe's pictures, drawn once a line rather than once a frame: each copy
// of the laid-out line in white at its opacity, and the narrow strip of the
// bright copy across the soft edge, remade only when the edge moves a pixel.
namespace larkspin::LyricWipeRaster {

// `layout` in white at `opacity` over a clear image of `pixels` device pixels,
// `ratio` of them to a point.
QImage drawCopy(const QTextLayout& layout, QSize pixels, double ratio, double opacity);

// The columns of `bright` from the edge's opaque end to where it is clear,
// each faded by its share of the bright copy; empty where the edge has no
// width.
QImage edgeStrip(const QImage& bright, const LyricWipePolicy::Edge& edge);

} // namespace larkspin::LyricWipeRaster
