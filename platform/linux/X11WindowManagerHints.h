#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>

struct xcb_connection_t;

// What the window manager tells of itself on the root window, and the hints a
// window gives it before it maps, on Qt's own connection and the main thread.
namespace larkspin::X11WindowManagerHints {

struct Advertised {
    // A window manager that follows the desktop's conventions runs: the
    // root's _NET_SUPPORTING_WM_CHECK names a window that names itself back.
    // One that ended leaves the root's property naming a window that is gone.
    bool running = false;
    // The _NET_WM_NAME of that window; empty when it gives none.
    QString name;
    // Those of the asked names that the root's _NET_SUPPORTED lists.
    QSet<QByteArray> supported;

    bool operator==(const Advertised&) const = default;
};

Advertised read(xcb_connection_t* connection, const QList<QByteArray>& asked);

// Those of `asked` that the root's _NET_SUPPORTED lists, read in pieces
// however long the list is.
QSet<QByteArray> supported(xcb_connection_t* connection, const QList<QByteArray>& asked);

// Asks for the window on every workspace and out of task bars and pagers.
// Read by the window manager when the window maps, so given before; Qt adds
// its own states to those it finds.
void keepOnEveryWorkspaceAndOutOfLists(xcb_connection_t* connection, std::uint32_t window);

} // namespace larkspin::X11WindowManagerHints
