/*
 * Computes panel sizes and frames as pure functions of their input. panelSize picks a size by
 * layout and page; the other functions position a rectangle against the visible frame, where y
 * grows upwards. The caller carries the popover player's height from one result into the next
 * input, which lets the other popover pages follow it.
 */
#include "app/shell/PanelLayoutPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::PanelLayoutPolicy {

namespace {

double finiteOr(std::optional<double> value, double fallback)
{
    return value && std::isfinite(*value) ? *value : fallback;
}

} // namespace

SizeResult panelSize(const SizeInput& in)
{
    using Mode = PanelState::Mode;
    SizeResult out;
    switch (in.layout) {
    case PlayerLayout::popover:
        switch (in.mode) {
        case Mode::player: {
            // Rounded up before clamping: 412.3 gives 413, 600 gives 480, and a missing or
            // non-finite ideal becomes 0 and gives 340.
            const double h = std::clamp(std::ceil(finiteOr(in.idealHeight, 0)), 340.0, 480.0);
            out.size = {260, h};
            out.popoverPlayerHeight = h;
            break;
        }
        case Mode::playlist:
            // Before the player's height was ever computed the last height is 0, which gives 420.
            out.size = {260, std::max(in.lastPopoverPlayerHeight, 420.0)};
            break;
        case Mode::lyrics:
            out.size = {260, std::isfinite(in.lastPopoverPlayerHeight) && in.lastPopoverPlayerHeight > 280
                                 ? in.lastPopoverPlayerHeight
                                 : 280.0};
            break;
        }
        break;
    case PlayerLayout::artwork:
        out.size = in.mode == Mode::lyrics ? QSizeF(300, 278) : QSizeF(286, 286);
        break;
    case PlayerLayout::compact:
        switch (in.mode) {
        case Mode::player: {
            const double base = in.showMiniSeekbar ? 120 : 108;
            double h = base;
            if (in.idealHeight) {
                // With the seek bar the range is 120 to 200, without it 108 to 188. NaN is
                // replaced first because clamp cannot order it.
                const double ideal = std::isnan(*in.idealHeight) ? base : std::ceil(*in.idealHeight);
                h = std::clamp(ideal, base, base + 80);
            }
            out.size = {in.artExpanded ? 320.0 : 286.0, h};
            break;
        }
        case Mode::playlist:
            out.size = {286, 240};
            break;
        case Mode::lyrics:
            out.size = {300, 278};
            break;
        }
        break;
    }
    return out;
}

FrameRect clamped(const FrameRect& rect, PlayerPlacement placement, const FrameRect& visible)
{
    if (placement == PlayerPlacement::floating) {
        return rect;
    }
    FrameRect out = rect;
    // The outer max wins when the panel does not fit, keeping the left and bottom margins.
    out.x = std::max(visible.minX() + 8, std::min(rect.x, visible.maxX() - 8 - rect.width));
    out.y = std::max(visible.minY() + 8, std::min(rect.y, visible.maxY() - 6 - rect.height));
    return out;
}

FrameRect keptInside(const FrameRect& rect, const FrameRect& visible)
{
    FrameRect out = rect;
    out.x = std::max(visible.minX(), std::min(rect.x, visible.maxX() - rect.width));
    // The outer min makes the top edge win: 600 high in a frame from 0 to 500 gives y = -100, so
    // the bottom hangs out.
    out.y = std::min(visible.maxY() - rect.height, std::max(rect.y, visible.minY()));
    return out;
}

FrameRect keepingTopAndCentre(const FrameRect& current, QSizeF size)
{
    // With the top at 800 and a new height of 340, y becomes 460: the panel grows downwards.
    return {current.midX() - size.width() / 2, current.maxY() - size.height(), size.width(), size.height()};
}

double entranceAnchorX(std::optional<double> buttonMidX, const FrameRect& panelFrame)
{
    if (!buttonMidX || !(panelFrame.width > 0)) {
        return 0.5;
    }
    const double value = (*buttonMidX - panelFrame.minX()) / panelFrame.width;
    // Written as a negation so that NaN also ends at 0.
    if (!(value > 0)) {
        return 0;
    }
    return std::min(value, 1.0);
}

FrameRect initialFrame(QSizeF size, const std::optional<FrameRect>& visible)
{
    if (!visible) {
        return {0, 0, size.width(), size.height()};
    }
    return {visible->midX() - size.width() / 2, visible->maxY() - size.height() - 12, size.width(), size.height()};
}

} // namespace larkspin::PanelLayoutPolicy
