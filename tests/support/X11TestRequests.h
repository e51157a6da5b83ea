#pragma once

#include "platform/linux/DisplayServerScreens.h"

#include <QRegion>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>
#include <cstdlib>

// What display tests ask of the X server and its window manager, over Qt's
// connection.
namespace larkspin::test {

// Asks the window manager to put a client in full screen, or to take it out,
// as a client does.
inline void askFullScreen(quint64 window, bool fullScreen = true)
{
    xcb_connection_t* connection = qtX11Connection();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = x11Atom(connection, "_NET_WM_STATE", false);
    message.data.data32[0] = fullScreen ? 1 : 0; // add or remove
    message.data.data32[1] = x11Atom(connection, "_NET_WM_STATE_FULLSCREEN", false);
    message.data.data32[3] = 1; // from an application
    xcb_send_event(connection, 0, x11RootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// The rectangles of one of the window's shapes, in its own coordinates.
inline QRegion windowShape(quint64 window, xcb_shape_kind_t kind)
{
    xcb_connection_t* connection = qtX11Connection();
    xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
        connection, xcb_shape_get_rectangles(connection, xcb_window_t(window), kind), nullptr);
    QRegion region;
    if (reply) {
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
            region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        }
        std::free(reply);
    }
    return region;
}

// A 32-bit property of a window (atoms, cardinals, windows) as its items;
// empty when it has none.
inline QList<std::uint32_t> windowAtoms(quint64 window, const QByteArray& property)
{
    xcb_connection_t* connection = qtX11Connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, xcb_window_t(window), x11Atom(connection, property, false),
                         XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    QList<std::uint32_t> items;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
            items << values[i];
        }
    }
    std::free(reply);
    return items;
}

// Mapped and all its ancestors too: the server shows it.
inline bool isViewable(std::uint32_t window)
{
    xcb_connection_t* connection = qtX11Connection();
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

// Whether `window` shows over `other`: the root's child that holds it (its
// window manager's frame, or itself) lies above the one that holds `other`.
inline bool stackedAbove(std::uint32_t window, std::uint32_t other)
{
    xcb_connection_t* connection = qtX11Connection();
    const xcb_window_t root = x11RootWindow(connection);
    const auto topLevel = [&](xcb_window_t w) {
        while (w != XCB_NONE) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, w), nullptr);
            const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_NONE);
            std::free(tree);
            if (parent == root) {
                return w;
            }
            w = parent;
        }
        return xcb_window_t(XCB_NONE);
    };
    const xcb_window_t a = topLevel(window);
    const xcb_window_t b = topLevel(other);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    int at = -1;
    int otherAt = -1;
    // Bottom to top.
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        at = children[i] == a ? i : at;
        otherAt = children[i] == b ? i : otherAt;
    }
    std::free(tree);
    return at >= 0 && otherAt >= 0 && at > otherAt;
}

// A window of another X client, on a connection of the test's own: what
// another program's menu, tooltip, screen locker or desktop is to the app.
// The server fills it with one colour, so it needs no drawing; it counts the
// button presses it gets. Gone with the object.
class OtherClientWindow {
public:
    struct Options {
        QRect area;
        std::uint32_t rgb = 0x0000ff; // 0xRRGGBB on a 24-bit screen
        // Unmanaged (override-redirect): the window manager never frames,
        // moves or restacks it, as with menus, tooltips and lockers.
        bool overrideRedirect = false;
        // Its _NET_WM_WINDOW_TYPE, such as "_NET_WM_WINDOW_TYPE_DESKTOP";
        // none when empty.
        QByteArray type;
    };

    OtherClientWindow(const QString& display, const Options& options)
        : connection_(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (xcb_connection_has_error(connection_)) {
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {options.rgb, options.overrideRedirect ? 1u : 0u,
                                        XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(options.area.x()),
                          int16_t(options.area.y()), uint16_t(options.area.width()), uint16_t(options.area.height()),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        if (!options.type.isEmpty()) {
            const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
            const xcb_atom_t value = atom(options.type);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, type, XCB_ATOM_ATOM, 32, 1, &value);
        }
        // Placed by the program, as a user would have asked (USPosition,
        // USSize): a window manager leaves it there.
        std::uint32_t hints[18] = {1u | 2u, std::uint32_t(options.area.x()), std::uint32_t(options.area.y()),
                                   std::uint32_t(options.area.width()), std::uint32_t(options.area.height())};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }

    ~OtherClientWindow() { xcb_disconnect(connection_); }

    OtherClientWindow(const OtherClientWindow&) = delete;
    OtherClientWindow& operator=(const OtherClientWindow&) = delete;

    // Mapped and all its ancestors too: the server shows it.
    bool isViewable()
    {
        if (!window_) {
            return false;
        }
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }

    std::uint32_t id() const { return window_; }

    // The presses that came so far.
    int presses()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            presses_ += (event->response_type & 0x7f) == XCB_BUTTON_PRESS ? 1 : 0;
            std::free(event);
        }
        return presses_;
    }

private:
    xcb_atom_t atom(const QByteArray& name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    int presses_ = 0;
};

} // namespace larkspin::test
