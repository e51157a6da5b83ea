#pragma once

#include "desktoplyrics/DesktopLyricsBoxBlur.h"

#include <QPointF>

#include <vector>

class QPainterPath;

namespace larkspin {

// How much of each pixel glyph outlines cover, for glyphs too large for the
// painter's glyph cache, which it would fill as paths one whole line at a
// time at many times the cost. Each outline edge adds the signed area it
// sweeps in the pixels it crosses; a running sum along the row then gives
// the winding of every pixel, clamped to one: the non-zero rule the painter
// fills glyph outlines with. Positions keep their fractions. Pure; one
// instance per thread.
class DesktopLyricsGlyphCoverage {
public:
    DesktopLyricsGlyphCoverage(int width, int height);

    // outline, in its font's pixels, scaled by scale and placed with its
    // origin at origin (pixels of the canvas, y down). Whatever falls
    // outside the canvas is cut off.
    void add(const QPainterPath& outline, double scale, QPointF origin);

    // The coverage so far, 0 to 255 a pixel, into plane (made the canvas's
    // size).
    void draw(DesktopLyricsBoxBlur::Plane& plane) const;

private:
    struct Edge {
        QPointF from;
        QPointF to;
    };

    void addEdge(QPointF from, QPointF to);
    void addCubic(QPointF from, QPointF c1, QPointF c2, QPointF to);
    static void sweep(const Edge& edge, float* area, std::size_t stride, int firstRow, int width, int height);

    int m_width;
    int m_height;
    // Kept until the end so that only the rows they reach need cells.
    std::vector<Edge> m_edges;
    double m_top;
    double m_bottom;
};

} // namespace larkspin
