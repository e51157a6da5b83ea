#include "desktoplyrics/DesktopLyricsGlyphCoverage.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace {

// How far a flattened curve may stray from the true one, in pixels.
constexpr double kFlatness = 0.05;
// Enough straight pieces for any curve of a glyph that fits a row image.
constexpr int kMostPieces = 256;
// How far beyond the canvas a point may lie: further out it is moved in,
// so that no arithmetic on it overflows; what lies there is not drawn.
constexpr double kMargin = 1 << 20;

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

DesktopLyricsGlyphCoverage::DesktopLyricsGlyphCoverage(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_top(m_height)
    , m_bottom(0)
{
}

void DesktopLyricsGlyphCoverage::add(const QPainterPath& outline, double scale, QPointF origin)
{
    const auto at = [&](int i) {
        const QPainterPath::Element& e = outline.elementAt(i);
        const QPointF p = QPointF(e.x * scale, e.y * scale) + origin;
        if (!finite(p))
            return p;
        return QPointF(std::clamp(p.x(), -kMargin, m_width + kMargin),
                       std::clamp(p.y(), -kMargin, m_height + kMargin));
    };
    QPointF start;
    QPointF current;
    const int count = outline.elementCount();
    for (int i = 0; i < count; ++i) {
        switch (outline.elementAt(i).type) {
        case QPainterPath::MoveToElement:
            addEdge(current, start); // a figure left open is filled closed
            start = current = at(i);
            break;
        case QPainterPath::LineToElement:
            addEdge(current, at(i));
            current = at(i);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                addCubic(current, at(i), at(i + 1), at(i + 2));
                current = at(i + 2);
            }
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    addEdge(current, start);
}

void DesktopLyricsGlyphCoverage::addCubic(QPointF from, QPointF c1, QPointF c2, QPointF to)
{
    // Straight pieces enough that none strays further than the flatness:
    // the second differences bound how far a curve bends.
    const QPointF d1 = from - 2 * c1 + c2;
    const QPointF d2 = c1 - 2 * c2 + to;
    const double bend = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    if (!std::isfinite(bend))
        return;
    const int pieces = std::clamp(int(std::ceil(std::sqrt(0.75 * bend / kFlatness))), 1, kMostPieces);
    QPointF previous = from;
    for (int i = 1; i <= pieces; ++i) {
        const double t = double(i) / pieces;
        const double u = 1 - t;
        const QPointF p = i == pieces ? to : u * u * u * from + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * to;
        addEdge(previous, p);
        previous = p;
    }
}

void DesktopLyricsGlyphCoverage::addEdge(QPointF from, QPointF to)
{
    if (!finite(from) || !finite(to) || from.y() == to.y())
        return;
    const double top = std::max(std::min(from.y(), to.y()), 0.0);
    const double bottom = std::min(std::max(from.y(), to.y()), double(m_height));
    if (top >= bottom)
        return;
    m_top = std::min(m_top, top);
    m_bottom = std::max(m_bottom, bottom);
    m_edges.push_back({from, to});
}

void DesktopLyricsGlyphCoverage::sweep(const Edge& edge, float* area, std::size_t stride, int firstRow, int width,
                                       int height)
{
    QPointF from = edge.from;
    QPointF to = edge.to;
    // Downward edges add, upward ones take away.
    double direction = 1;
    if (from.y() > to.y()) {
        std::swap(from, to);
        direction = -1;
    }
    const double top = std::max(from.y(), 0.0);
    const double bottom = std::min(to.y(), double(height));
    // An edge so flat that its slope is no number is taken as upright: its
    // height, and so its share of any pixel, is next to nothing.
    double dxdy = (to.x() - from.x()) / (to.y() - from.y());
    if (!std::isfinite(dxdy))
        dxdy = 0;
    const double right = width;
    double x = from.x() + (top - from.y()) * dxdy;
    const int endRow = std::min(height, int(std::ceil(bottom)));
    for (int y = int(top); y < endRow; ++y) {
        const double dy = std::min(double(y + 1), bottom) - std::max(double(y), top);
        const double next = x + dxdy * dy;
        const double d = dy * direction;
        // Left of the canvas an edge covers all of it; right of it, none.
        const double x0 = std::clamp(std::min(x, next), 0.0, right);
        const double x1 = std::clamp(std::max(x, next), 0.0, right);
        float* row = area + std::size_t(y - firstRow) * stride;
        const double x0Floor = std::floor(x0);
        const int x0i = int(x0Floor);
        const double x1Ceil = std::ceil(x1);
        const int x1i = int(x1Ceil);
        if (x1i <= x0i + 1) {
            // Within one cell: the share right of the edge's mean x spills
            // into the next cell.
            const double mean = 0.5 * (x0 + x1) - x0Floor;
            row[x0i] += float(d - d * mean);
            row[x0i + 1] += float(d * mean);
        } else {
            // Across cells: a triangle in the first and last, a parallelogram
            // in each between.
            const double s = 1 / (x1 - x0);
            const double x0f = x0 - x0Floor;
            const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
            const double x1f = x1 - x1Ceil + 1;
            const double am = 0.5 * s * x1f * x1f;
            row[x0i] += float(d * a0);
            if (x1i == x0i + 2) {
                row[x0i + 1] += float(d * (1 - a0 - am));
            } else {
                const double a1 = s * (1.5 - x0f);
                row[x0i + 1] += float(d * (a1 - a0));
                for (int xi = x0i + 2; xi < x1i - 1; ++xi)
                    row[xi] += float(d * s);
                const double a2 = a1 + (x1i - x0i - 3) * s;
                row[x1i - 1] += float(d * (1 - a2 - am));
            }
            row[x1i] += float(d * am);
        }
        x = next;
    }
}

void DesktopLyricsGlyphCoverage::draw(DesktopLyricsBoxBlur::Plane& plane) const
{
    plane.reset(m_width, m_height);
    if (m_edges.empty())
        return;
    // Two cells more than the width: edges at the right end spill into them.
    const std::size_t stride = std::size_t(m_width) + 2;
    const int firstRow = int(m_top);
    const int endRow = std::min(m_height, int(std::ceil(m_bottom)));
    // The cells stay with the thread: fresh pages cost more than the sweep.
    thread_local std::vector<float> area;
    area.assign(stride * std::size_t(endRow - firstRow), 0.0f);
    for (const Edge& edge : m_edges)
        sweep(edge, area.data(), stride, firstRow, m_width, m_height);
    for (int y = firstRow; y < endRow; ++y) {
        const float* cells = area.data() + std::size_t(y - firstRow) * stride;
        uchar* out = plane.row(y);
        float winding = 0;
        for (int x = 0; x < m_width; ++x) {
            winding += cells[x];
            out[x] = uchar(std::min(std::abs(winding), 1.0f) * 255.0f + 0.5f);
        }
    }
}

} // namespace larkspin
