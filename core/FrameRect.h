#pragma once

#include <QRect>
#include <QRectF>

namespace larkspin {

// A rectangle in the panel-placement rules' coordinates: origin at the bottom
// left of the primary screen, y growing upwards. Qt's screen coordinates
// (origin top left, y down) are converted once, at the window's edge.
struct FrameRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }

    bool operator==(const FrameRect&) const = default;

    // primaryHeight: the height of the primary screen, whose top edge is y = 0
    // for Qt and y = primaryHeight here.
    static FrameRect fromQt(const QRectF& rect, double primaryHeight)
    {
        return {rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height()};
    }
    QRectF toQt(double primaryHeight) const { return {x, primaryHeight - y - height, width, height}; }
};

} // namespace larkspin
