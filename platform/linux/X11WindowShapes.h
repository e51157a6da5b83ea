#pragma once

#include <QRegion>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

// Cutting a window's shapes on X11, on Qt's own connection and the main
// thread: the bounding shape (what shows of it) and the input shape (where it
// takes the pointer).
namespace larkspin::X11WindowShapes {

enum class Kind { bounding, input };

// Whether the server can cut a window's shape to a region: XFixes 2 or later
// and the SHAPE extension.
bool shapesOffered(xcb_connection_t* connection);

// Cuts the window's shape of `kind` to `region` (window coordinates, the
// server's pixels); none gives the window back its whole rectangle.
void setShape(xcb_connection_t* connection, std::uint32_t window, Kind kind, const std::optional<QRegion>& region);

} // namespace larkspin::X11WindowShapes
