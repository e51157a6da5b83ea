#pragma once

#include "core/FrameRect.h"

#include <QPointF>

#include <optional>

// Where the floating controls row hangs under its parent window and when the
// pointer counts as near it. Bottom-left screen coordinates (FrameRect).
namespace larkspin::FloatingRowPolicy {

inline constexpr double rowWidth = 270;
inline constexpr double rowHeight = 68;
// Around the union of the row and its parent, the pointer still counts as near.
inline constexpr double pointerMargin = 6;

// Centred under the parent, the row's top edge on the parent's bottom edge.
FrameRect rowFrame(const FrameRect& parent);
// The row is used only while the screen's usable area reaches below its
// glyphs' lower edge (the row's bottom plus 18).
bool fitsOnScreen(const FrameRect& row, const FrameRect& screenVisible);
// Whether `pointer` lies within the margin around the row's and the parent's
// frames (each given only while its window shows); false with neither.
bool pointerNear(std::optional<FrameRect> row, std::optional<FrameRect> parent, QPointF pointer);

} // namespace larkspin::FloatingRowPolicy
