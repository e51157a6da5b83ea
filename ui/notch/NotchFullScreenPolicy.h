#pragma once

#include "platform/ScreenWindows.h"
#include "ui/notch/NotchScreen.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace larkspin {

// Whether something full screen fills the notch screen, from the window
// manager's list. Coordinates are Qt's global ones (top left, y down); the
// list's frames, in the window system's pixels, are taken into them at the
// notch screen's device pixel ratio.
namespace NotchFullScreenPolicy {

enum class Kind { none, space, presentation };

const char* kindName(Kind kind);

using Window = ScreenWindow;

// Where a window sits in the stack, as far as the rules care: the desktop
// (and its icons), ordinary windows, and everything else (docks, panels,
// menus, a workspace backdrop).
enum class Layer { desktopIcon, normal, other };

Layer layer(const Window& window);

// The windows that count, in list order: shown, on the current workspace,
// with an owner that says who it is, and not ours.
QList<Window> countedWindows(const QList<Window>& listed, qint64 ownPID);

// The owner of the active window; none without one or when it does not say.
std::optional<qint64> frontmostPID(const QList<Window>& listed);

// What the top panel and any housing take of the screen's top.
double topBand(const NotchScreen& screen);

// Whether `window` covers `screen` to within 2 points on every side, its top
// edge allowed `topAllowance` points more.
bool covers(const QRectF& window, const QRectF& screen, double topAllowance);

struct Inputs {
    NotchScreen screen;
    QList<Window> windows;  // as counted (countedWindows)
    // The process drawing full-screen workspaces' backdrops, where a desktop
    // has one: without it no full-screen workspace can be told.
    std::optional<qint64> backdropPID;
    std::optional<qint64> frontmostPID;
};

Kind classify(const Inputs& inputs);

// The verdict: a presentation always hides the notch, a full-screen workspace
// only while the top panel is away, nothing when hiding is not wanted.
bool hidesNotch(bool enabled, Kind kind, bool menuBarStays, bool menuBarRevealed);

// Whether the top panel shows over a full-screen workspace after the pointer
// moved to `pointer`: it comes down when the pointer touches the top edge and
// stays while the pointer remains within the band and 52 points below it, or
// over the notch window itself (`bandFrame`, while it shows).
bool menuBarRevealed(bool wasRevealed, const QPointF& pointer, const NotchScreen& screen,
                     const std::optional<QRectF>& bandFrame);

} // namespace NotchFullScreenPolicy

} // namespace larkspin
