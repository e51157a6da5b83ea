#pragma once

#include "platform/linux/DisplayServerScreens.h"

#include <QRegion>

#include <xcb/shape.h>
#include <xcb/xcb.h>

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

} // namespace larkspin::test
