#include "platform/linux/LayerPlacementPolicy.h"

#include <QString>

namespace larkspin::LayerPlacementPolicy {

QString refusal(const Placement& placement)
{
    if (placement.size.width() < 0 || placement.size.height() < 0) {
        return QStringLiteral("a negative size");
    }
    const Edges across = Edge::left | Edge::right;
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
    placement.margins = QMargins(frame.left() - output.left(), frame.top() - output.top(), 0, 0);
    placement.size = frame.size();
    placement.exclusiveZone = -1;
    return placement;
}

} // namespace larkspin::LayerPlacementPolicy
