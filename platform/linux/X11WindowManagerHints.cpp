/*
 * Reads what the window manager announces in root window properties and writes hints onto a
 * window. read() first makes sure that a manager is alive, then takes its name and leaves the list
 * of features to supported(). The reads go through property(), one round trip each, and a missing
 * or wrongly typed reply ends a lookup with what was found so far.
 */
#include "platform/linux/X11WindowManagerHints.h"

#include "platform/linux/DisplayServerScreens.h"

#include <xcb/xcb.h>

#include <QHash>

#include <optional>
#include <vector>

namespace larkspin::X11WindowManagerHints {

namespace {

// In _NET_WM_DESKTOP all bits set means every workspace; ordinary values count workspaces from 0.
constexpr std::uint32_t kOnEveryWorkspace = 0xFFFFFFFF;

using PropertyReply = XcbReply<xcb_get_property_reply_t>;

// Offset and items count units of four bytes whatever the property's format. Errors are dropped,
// so a failed request, such as one on a destroyed window, gives a null reply.
PropertyReply property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                       std::uint32_t offset, std::uint32_t items)
{
    return PropertyReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, offset, items), nullptr));
}

// The one window a 32-bit window property names, if it holds one.
std::optional<xcb_window_t> namedWindow(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name)
{
    const PropertyReply reply = property(connection, window, name, XCB_ATOM_WINDOW, 0, 1);
    // A missing property still gets a reply, with type none and no data, so type, format and
    // length are checked before four bytes are read.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

} // namespace

QSet<QByteArray> supported(xcb_connection_t* connection, const QList<QByteArray>& asked)
{
    QSet<QByteArray> found;
    if (!connection) {
        return found;
    }
    const xcb_atom_t list = x11Atom(connection, "_NET_SUPPORTED", true);
    const xcb_window_t root = x11RootWindow(connection);
    if (list == XCB_NONE || root == XCB_NONE) {
        return found;
    }
    // A name the server has never heard of is in no list.
    QHash<xcb_atom_t, QByteArray> wanted;
    for (const QByteArray& name : asked) {
        // Keyed by atom, so each entry of the server's list costs one lookup. If no asked name is
        // known, the loop below sends no request.
        if (const xcb_atom_t atom = x11Atom(connection, name, true); atom != XCB_NONE) {
            wanted.insert(atom, name);
        }
    }
    constexpr std::uint32_t kPiece = 256;
    // A list of 600 atoms is read at offsets 0, 256 and 512; the last piece holds 88 and leaves
    // bytes_after at 0, which ends the loop.
    for (std::uint32_t offset = 0; !wanted.isEmpty(); offset += kPiece) {
        const PropertyReply reply = property(connection, root, list, XCB_ATOM_ATOM, offset, kPiece);
        if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) {
            break;
        }
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i) {
            if (const auto it = wanted.constFind(atoms[i]); it != wanted.constEnd()) {
                found.insert(*it);
            }
        }
        if (reply->bytes_after == 0) {
            break;
        }
    }
    return found;
}

Advertised read(xcb_connection_t* connection, const QList<QByteArray>& asked)
{
    Advertised advertised;
    if (!connection) {
        return advertised;
    }
    const xcb_atom_t check = x11Atom(connection, "_NET_SUPPORTING_WM_CHECK", true);
    const xcb_window_t root = x11RootWindow(connection);
    if (check == XCB_NONE || root == XCB_NONE) {
        return advertised;
    }
    // The root's property alone proves nothing, as it can outlive its manager; the window it names
    // must hold the same property naming itself.
    const std::optional<xcb_window_t> manager = namedWindow(connection, root, check);
    // Asked of a window that is gone, the property reads as nothing.
    if (!manager || namedWindow(connection, *manager, check) != manager) {
        return advertised;
    }
    advertised.running = true;
    if (const xcb_atom_t nameAtom = x11Atom(connection, "_NET_WM_NAME", true); nameAtom != XCB_NONE) {
        // If the server does not know UTF8_STRING this is XCB_NONE, which is also the type
        // reported for a missing property. The check for format 8 still turns that reply down, as
        // its format is 0.
        const xcb_atom_t utf8 = x11Atom(connection, "UTF8_STRING", true);
        // 64 units are 256 bytes; a longer name is cut there.
        if (const PropertyReply name = property(connection, *manager, nameAtom, utf8, 0, 64);
            name && name->type == utf8 && name->format == 8) {
            advertised.name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                                xcb_get_property_value_length(name.get()));
        }
    }
    advertised.supported = supported(connection, asked);
    return advertised;
}

void keepOnEveryWorkspaceAndOutOfLists(xcb_connection_t* connection, std::uint32_t window)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, x11Atom(connection, "_NET_WM_DESKTOP", false),
                        XCB_ATOM_CARDINAL, 32, 1, &kOnEveryWorkspace);
    std::vector<xcb_atom_t> states;
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        if (const xcb_atom_t state = x11Atom(connection, name, false); state != XCB_NONE) {
            states.push_back(state);
        }
    }
    // Appended, where the workspace above is replaced, so states already on the window stay.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, x11Atom(connection, "_NET_WM_STATE", false),
                        XCB_ATOM_ATOM, 32, std::uint32_t(states.size()), states.data());
    xcb_flush(connection);
}

} // namespace larkspin::X11WindowManagerHints
