#pragma once

#include "core/FrameRect.h"

#include <QSizeF>

#include <optional>

// Where the attached panel hangs: centred under the status item, or near the
// top of the screen without a usable anchor, kept inside the usable area on
// whole points. Bottom-left coordinates.
namespace larkspin::MenuBarAnchorPolicy {

FrameRect frame(QSizeF size, const std::optional<FrameRect>& anchor, const FrameRect& screen);

} // namespace larkspin::MenuBarAnchorPolicy
