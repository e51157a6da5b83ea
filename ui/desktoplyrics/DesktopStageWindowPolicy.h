#pragma once

#include "core/FrameRect.h"
#include "platform/linux/X11WindowManagerHints.h"

#include <QList>
#include <QRect>
#include <QRegion>

// How a stage window stacks, moves and which of it shows. Pure.
namespace larkspin::DesktopStageWindowPolicy {

// Where a stage lies among the other windows.
enum class Layering {
    // Managed, kept by the window manager below every ordinary window (and
    // so below every menu, tooltip and screen locker too), above the
    // desktop's own window.
    belowWindows,
    // Where no window manager keeps windows below the others: unmanaged and
    // above everything, with the ordinary windows' frames cut out of it and
    // raised again whenever another window comes over it. Windows the window
    // manager does not list (menus, tooltips, a locker) are not cut out.
    aboveWithCutOuts,
};

// The names the stage asks the window manager's _NET_SUPPORTED about.
QList<QByteArray> layeringHints();

// Below the windows wherever a running window manager keeps windows there
// (_NET_WM_STATE_BELOW).
Layering layering(const X11WindowManagerHints::Advertised& windowManager);

// The stages' level in the "desktop: shown" lines.
QString levelName(Layering layering);

// The log line that tells how the stages lie under this window manager.
QString layeringLine(Layering layering, const X11WindowManagerHints::Advertised& windowManager);

inline constexpr double glideSeconds = 0.45;

enum class Move { none, glide, jump };

// A window already at the frame stays; it glides when asked and only its
// position changes; otherwise it jumps there.
Move move(const FrameRect& current, const FrameRect& target, bool glide);

// Where a glide from `from` to `to` stands after `seconds`: along the timing
// curve through (0.2, 0.9) and (0.25, 1.0), at `to` from glideSeconds on.
FrameRect glideFrame(const FrameRect& from, const FrameRect& to, double seconds);

// What the window of `geometry` keeps of itself once the `covered` rectangles
// (both in the window system's coordinates, top left, y down) are cut out, in
// the window's own coordinates.
QRegion shape(const QRect& geometry, const QList<QRect>& covered);

// Whether an ordered-out stage stays mapped, drawing nothing. A window
// manager may stack a window it maps again over every unmanaged one (xfwm4
// frames it anew, on top of them all, and then orders only its own frames
// among themselves), so a stage kept below the windows is unmapped only when
// it closes; a stage above them all is raised whenever it shows anyway.
bool staysMappedOrderedOut(Layering layering);

} // namespace larkspin::DesktopStageWindowPolicy
