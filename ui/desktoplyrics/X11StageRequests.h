#pragma once

#include <QList>
#include <QPoint>

#include <cstdint>

struct xcb_connection_t;

// The few X requests the desktop-lyrics stages make themselves beside their
// shapes (X11WindowShapes), on Qt's own connection and the main thread.
namespace larkspin::X11StageRequests {

// Moves the window one pixel aside and back to `at`: a compositor that keeps
// a window's shape until the window moves (xcompmgr does) draws the new one.
void moveThereAndBack(xcb_connection_t* connection, std::uint32_t window, const QPoint& at);

// Whether some window other than `ours` lies above `window` among the root
// window's children; false when the tree cannot be read.
bool coveredBySomeoneElse(xcb_connection_t* connection, std::uint32_t window, const QList<std::uint32_t>& ours);

} // namespace larkspin::X11StageRequests
