/*
 * Computes where a surface sits on an output: its layer, size, the edges it is held to and the
 * margins from them. Three functions build such a placement from a frame or a size, and refusal()
 * gives the reason a placement cannot be used, or a null string. They share no state and depend on
 * their arguments alone.
 */
#include "platform/linux/LayerPlacementPolicy.h"

#include <QString>

#include <algorithm>

namespace larkspin::LayerPlacementPolicy {

QString refusal(const Placement& placement)
{
    if (placement.size.width() < 0 || placement.size.height() < 0) {
        return QStringLiteral("a negative size");
    }
    const Edges across = Edge::left | Edge::right;
    // Compared with both bits, as one edge alone gives a nonzero result too. A width of 0 leaves
    // the width to the compositor, which needs both edges to stretch between.
    if (placement.size.width() == 0 && (placement.anchors & across) != across) {
        return QStringLiteral("no width, and not held to the left and right edges");
    }
    const Edges down = Edge::top | Edge::bottom;
    if (placement.size.height() == 0 && (placement.anchors & down) != down) {
        return QStringLiteral("no height, and not held to the top and bottom edges");
    }
    return {};
}

Placement pinnedAt(const QRect& frame, const QRect& output, Layer layer)
{
    Placement placement;
    placement.layer = layer;
    placement.anchors = Edge::top | Edge::left;
    // Margins count from the output's corner: a frame at (2000, 50) on an output at (1920, 0) gets
    // 80 and 50.
    placement.margins = QMargins(frame.left() - output.left(), frame.top() - output.top(), 0, 0);
    placement.size = frame.size();
    // In the layer-shell protocol -1 ignores the space other surfaces reserve; with 0 a panel
    // would push the surface away from its frame.
    placement.exclusiveZone = -1;
    return placement;
}

Placement floatingAtTopCentre(const QSize& size, int gap)
{
    Placement placement;
    placement.layer = Layer::top;
    // Held to the top edge alone: the compositor centres it along that edge.
    placement.anchors = Edge::top;
    placement.margins = QMargins(0, gap, 0, 0);
    placement.size = size;
    placement.exclusiveZone = 0;
    placement.keyboard = Keyboard::onDemand;
    return placement;
}

namespace {

// The distance from an end of the output along the edge, kept on the output.
int alongEdge(int distance, int extent, int size, int inset)
{
    // The inset is applied last and so wins when the size does not fit. With extent 1000 and inset
    // 10, distance 900 becomes 690 for size 300, and 10 for size 1100.
    return std::max(inset, std::min(distance, extent - size - inset));
}

} // namespace

Placement hungFromTray(const QRect& frame, const QRect& output, const QPoint& tray, int gap, int inset)
{
    // Qt's right() and bottom() are the last pixel inside, one short of the
    // edge.
    const int outputRight = output.x() + output.width();
    const int outputBottom = output.y() + output.height();
    const int frameRight = frame.x() + frame.width();
    const int frameBottom = frame.y() + frame.height();
    const int toTop = tray.y() - output.y();
    const int toBottom = outputBottom - tray.y();
    const int toLeft = tray.x() - output.x();
    const int toRight = outputRight - tray.x();

    Placement placement;
    placement.layer = Layer::top;
    placement.size = frame.size();
    placement.exclusiveZone = 0;
    placement.keyboard = Keyboard::onDemand;
    // The output edge nearest the tray is the one to hang from; a tie goes to top or bottom. On a
    // 1920x1080 output at the origin, a tray at (1800, 20) is 20 from the top and 120 from the
    // right: top.
    if (std::min(toTop, toBottom) <= std::min(toLeft, toRight)) {
        const bool top = toTop <= toBottom;
        // Picks the nearer end of that edge: 2 * 1800 is not below 1920, so right. A tray in the
        // exact middle goes right as well.
        const bool left = 2 * toLeft < output.width();
        placement.anchors = (top ? Edge::top : Edge::bottom) | (left ? Edge::left : Edge::right);
        // Measured from the chosen end: a frame at x 1600, 300 wide, ends 20 short of the right
        // edge, and 20 stays if the inset is smaller.
        const int fromEnd = alongEdge(left ? frame.x() - output.x() : outputRight - frameRight, output.width(),
                                      frame.width(), inset);
        // QMargins takes left, top, right, bottom; the edges not held stay 0. The example gives
        // (0, gap, 20, 0).
        placement.margins = QMargins(left ? fromEnd : 0, top ? gap : 0, left ? 0 : fromEnd, top ? 0 : gap);
    } else {
        // The same with the axes swapped: a tray at (10, 900) on that output hangs from the left
        // edge, measured from the bottom.
        const bool left = toLeft <= toRight;
        const bool top = 2 * toTop < output.height();
        placement.anchors = (left ? Edge::left : Edge::right) | (top ? Edge::top : Edge::bottom);
        const int fromEnd = alongEdge(top ? frame.y() - output.y() : outputBottom - frameBottom, output.height(),
                                      frame.height(), inset);
        placement.margins = QMargins(left ? gap : 0, top ? fromEnd : 0, left ? 0 : gap, top ? 0 : fromEnd);
    }
    return placement;
}

} // namespace larkspin::LayerPlacementPolicy
