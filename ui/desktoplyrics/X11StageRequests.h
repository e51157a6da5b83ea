#pragma once

#include <QList>
#include <QPoint>
#include <QRegion>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

// The few X requests the desktop-lyrics stages make themselves, on Qt's own
// connection and the main thread.
namespace larkspin::X11StageRequests {

// Whether the server can cut a window's shape to a region: XFixes 2 or later
// and the SHAPE extension.
bool shapesOffered(xcb_connection_t* connection);

// Cuts the window's bounding shape to `region` (window coordinates); none
// gives the window back its whole rectangle.
void setBoundingShape(xcb_connection_t* connection, std::uint32_t window, const std::optional<QRegion>& region);

// Moves the window one pixel aside and back to `at`: a compositor that keeps
// a window's shape until the window moves (xcompmgr does) draws the new one.
void moveThereAndBack(xcb_connection_t* connection, std::uint32_t window, const QPoint& at);

// Whether some window other than `ours` lies above `window` among the root
// window's children; false when the tree cannot be read.
bool coveredBySomeoneElse(xcb_connection_t* connection, std::uint32_t window, const QList<std::uint32_t>& ours);

} // namespace larkspin::X11StageRequests
