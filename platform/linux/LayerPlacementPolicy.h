#pragma once

#include <QFlags>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// Where a surface stands as a layer of a Wayland desktop (the compositor's
// layer shell): its layer, the output edges it holds to, its distance from
// them, its size and what input it takes. Pure.
namespace larkspin::LayerPlacementPolicy {

// Bottom to top; ordinary windows lie between bottom and top.
enum class Layer { background, bottom, top, overlay };

// The protocol's own values, which go to the compositor as they are.
enum class Edge : unsigned { top = 1, bottom = 2, left = 4, right = 8 };
Q_DECLARE_FLAGS(Edges, Edge)

enum class Keyboard {
    none,
    // Focused as an ordinary window would be, while shown.
    onDemand,
};

struct Placement {
    Layer layer = Layer::top;
    Edges anchors;
    QMargins margins;
    // Zero along an axis held at both its edges fills the space between.
    QSize size;
    // Positive: kept free of others along the anchored edge; 0: moved out of
    // others' zones; -1: stands on the whole output, whatever others keep.
    int exclusiveZone = 0;
    Keyboard keyboard = Keyboard::none;
    // Whether the pointer reaches the surface; else every click goes
    // through to what lies below.
    bool takesPointer = true;
    // Where it does, in the surface's coordinates; none: all of it.
    std::optional<QRect> pointerArea;

    bool operator==(const Placement&) const = default;
};

// Empty when the compositor takes the placement, else why not: a size of
// zero along an axis not held at both ends, or a negative size. A compositor
// answers such a request by closing the connection, and with it the app.
QString refusal(const Placement& placement);

// Held to the output's top-left corner at the window's place (`frame`,
// within `output`, both in the desktop's coordinates), at its size, standing
// on the whole output whatever other layers keep for themselves.
Placement pinnedAt(const QRect& frame, const QRect& output, Layer layer);

// The floating panel where the desktop places no windows of ours and lets
// none be dragged: on the top layer, centred at the output's top, `gap` below
// whatever strip the desktop's panels keep for themselves (the compositor
// moves it out of their zones), at its size, taking the keyboard when
// focused.
Placement floatingAtTopCentre(const QSize& size, int gap);
// A window that hangs from the tray: on the top layer, held to the output
// edge nearest the tray's point (the edge the desktop's panel with the tray
// lies along) and to that edge's nearer end. It keeps `gap` from the strip
// the desktop's panel keeps for itself (the compositor moves it out of that
// strip), and its distance from that end as `frame` has it, at least `inset`
// and never so far that it would leave the output. It takes the keyboard when
// focused. `frame`, `output` and `tray` are in the desktop's coordinates.
Placement hungFromTray(const QRect& frame, const QRect& output, const QPoint& tray, int gap, int inset);

} // namespace larkspin::LayerPlacementPolicy

Q_DECLARE_OPERATORS_FOR_FLAGS(larkspin::LayerPlacementPolicy::Edges)
