#pragma once

#include "desktoplyrics/LayerNode.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMatrix4x4>
#include <QRectF>
#include <QSize>

#include <optional>

// The pure rules by which the desktop lyrics' stage item draws a layer tree:
// the images it makes once for colours, round corners, gradients and tinted
// masks, the word fill's bands, and when the next frame is due.
namespace larkspin::DesktopLyricsStageDrawing {

// The word fill: a glyph mask over a horizontal gradient that is solid up
// to one location, fades out up to the next and is clear after, drawn as
// the glyphs tinted with the solid colour under two clip rectangles.
// Rectangles are in the masked layer's coordinates.
struct FillBands {
    QColor colour;
    QRectF solid;   // from the gradient's left edge to the end of its solid part
    QRectF feather; // from there to where it turns clear
};

// The bands of an axial gradient laid over `rect` (the gradient layer's
// bounds as placed in its parent), or none when the gradient is not a fill
// of that shape: colours [C, C, C0, C0] with C0 clear, four locations
// rising in 0…1, a horizontal axis running left to right.
std::optional<FillBands> fillBands(const QRectF& rect, const LayerGradient& gradient, const QList<QColor>& colours);

// `mask`'s alpha in `colour`, premultiplied: a soft copy seen through a
// coloured layer, or glyphs filled with one colour.
QImage tinted(const QImage& mask, const QColor& colour);

// A rectangle of `size` pixels in `colour` with corners of `radius` pixels
// (a disc when the radius is half the side).
QImage roundedRectangle(QSize size, double radius, const QColor& colour);

// The gradient over a square image of `side` pixels standing for the
// layer's bounds (y up, as the layer's unit coordinates, so row 0 is the
// top). A radial gradient fills the ellipse about its start point whose
// radii reach its end point; past the last location the last colour holds.
QImage gradientImage(const LayerGradient& gradient, const QList<QColor>& colours, int side = 128);

// A layer's place with the same picture, written without a projective part
// where it has none: a plane parallel to the screen, lifted or pushed back
// under the depth perspective, comes out of the perspective with every
// entry scaled by one w. The software renderer draws any place whose w is
// not 1 through its projective path (a textured path per image, several
// times the cost of a scaled image), so dividing that w out draws the same
// pixels the cheap way. A place that really tilts, or whose w is zero or
// not a number, is answered as it is.
QMatrix4x4 withoutIdleDepth(const QMatrix4x4& place);

// How fast running animations are drawn. Where the software renderer
// draws, each frame of a moving stack repaints most of the stage on the
// CPU: there an animation that prefers more than `kSoftwarePace` frames a
// second is drawn at that pace, or at the least its range allows when that
// is more: a line change's motion, preferring 60, is sampled half as
// often, on the same curve.
enum class FramePace { preferred, software };
inline constexpr double kSoftwarePace = 30;

// How long after a frame at media time t the next one is due: at the
// highest rate the animations that run at t (fades too) are drawn at under
// `pace`, else when the first waiting one begins; none on a still tree.
std::optional<double> nextFrameDelay(const LayerNode& root, double mediaTime, FramePace pace);

} // namespace larkspin::DesktopLyricsStageDrawing
