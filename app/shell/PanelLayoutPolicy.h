#pragma once

#include "settings/PlayerLayout.h"
#include "settings/PlayerPlacement.h"
#include "ui/chrome/PanelState.h"
#include "core/FrameRect.h"

#include <QSizeF>

#include <optional>

// The player panel's size per layout and page, the attached panel's clamp to
// the screen, the entrance anchor and the first placement. Bottom-left
// coordinates, points.
namespace larkspin::PanelLayoutPolicy {

struct SizeInput {
    PlayerLayout layout = PlayerLayout::compact; // the effective layout
    PanelState::Mode mode = PanelState::Mode::player;
    bool artExpanded = false;
    bool showMiniSeekbar = true;
    // What the content asks for; none without a measuring closure.
    std::optional<double> idealHeight;
    // The popover player's last computed height (0 before the first).
    double lastPopoverPlayerHeight = 0;
};

struct SizeResult {
    QSizeF size;
    // Set when the popover player's height was computed.
    std::optional<double> popoverPlayerHeight;
};

SizeResult panelSize(const SizeInput& input);

// Floating: unchanged. Attached: kept 8 points inside the left, right and
// bottom edges and 6 below the top.
FrameRect clamped(const FrameRect& rect, PlayerPlacement placement, const FrameRect& visibleFrame);

// A floating panel's frame moved the least that puts it wholly inside the
// visible frame; a panel taller or wider than it keeps its top and left edges
// inside.
FrameRect keptInside(const FrameRect& rect, const FrameRect& visibleFrame);

// The target that keeps the current frame's top edge and horizontal centre.
FrameRect keepingTopAndCentre(const FrameRect& current, QSizeF size);

// Where the entrance grows from: the status item's centre across the panel,
// 0…1; 0.5 without a usable item or for a panel without width.
double entranceAnchorX(std::optional<double> buttonMidX, const FrameRect& panelFrame);

// The first placement: centred, 12 points below the top of the visible frame.
FrameRect initialFrame(QSizeF size, const std::optional<FrameRect>& visibleFrame);

} // namespace larkspin::PanelLayoutPolicy
