#pragma once

#include "core/FrameRect.h"

#include <QPointF>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// Where the source tiles of the source button go: the fan, an arc of round
// tiles hanging below the button in a window of its own, and the inline
// tiles the button draws over itself when that window cannot be used. The
// fan is laid out in FrameRect coordinates (bottom-left origin, y up), like
// every placement rule; the window converts once, at its edge. Pure.
namespace larkspin::SourceFanPolicy {

inline constexpr double tileDiameter = 30;
// Neighbouring centres: a tile plus a 12 pt gap.
inline constexpr double neighbourChord = 42;
inline constexpr double minimumRadius = 52;
inline constexpr double degreesPerGap = 30;
inline constexpr double maximumSpread = 84;
// Between the button's bottom edge and the highest tile's upper edge.
inline constexpr double clearance = 4;
// Above the bottom of the screen's usable area.
inline constexpr double bottomMargin = 8;
// Around the tiles inside the window: room for the hover scale, the halos
// and the shadows.
inline constexpr double panelMargin = 26;
inline constexpr double hitRadius = 22;

// The fan for `count` tiles under a button.
struct Fan {
    // Tile centres, in option order from left to right (y up).
    std::vector<QPointF> screenCentres;
    // The same centres in the window's own coordinates (top-left origin, y down).
    std::vector<QPointF> localCentres;
    // The window: the tiles' bounding box and the margin on every side.
    FrameRect frame;
    double radius = 0;
    // The button's bottom edge to the highest tile's upper edge.
    double clearance = 0;
    // The button's centre to the nearest tile centre.
    double nearestTravel = 0;
};

// The arc centred straight below the button (spread and radius grow with the
// count up to a cap), moved up or down so the highest tile's upper edge lies
// `clearance` under the button's bottom edge. None for no tiles.
std::optional<Fan> arc(int count, const FrameRect& button);
// The fan shows in full above the usable area's bottom, or not at all: it
// is never clipped, moved aside or flipped above the button.
bool fits(const Fan& fan, const FrameRect& visibleFrame);
// The arc when it fits under a button on a screen with that usable area;
// none without tiles or a screen, or without room.
std::optional<Fan> layout(int count, const FrameRect& button, const std::optional<FrameRect>& visibleFrame);
// The diagnostic line written when a fan shows.
QString logLine(const Fan& fan);

// The tile whose centre is nearest `point`, within `hitRadius` (inclusive);
// the earlier tile on equal distances.
std::optional<std::size_t> tileAt(const std::vector<QPointF>& centres, QPointF point);

// The inline tiles: a quarter circle of radius 50 from the button's left
// (first tile) to straight above it (last), a single tile at 135°. Offsets
// from the button's centre, y down.
inline constexpr double inlineRadius = 50;
inline constexpr double inlineHitRadius = 20;
QPointF inlineOffset(std::size_t index, std::size_t count);
// The inline tile at a point given in the button's coordinates (its
// top-left corner at 0, 0; `buttonSide` across), within `inlineHitRadius`.
std::optional<std::size_t> inlineTileAt(std::size_t count, QPointF point, double buttonSide);

} // namespace larkspin::SourceFanPolicy
