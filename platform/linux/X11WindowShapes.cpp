#include "platform/linux/X11WindowShapes.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <vector>

namespace larkspin::X11WindowShapes {

namespace {

bool askShapesOffered(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!shape || !shape->present || !xfixes || !xfixes->present) {
        return false;
    }
    // Regions as window shapes came with XFixes 2; the server answers the
    // version this client asks for, so asking again keeps Qt's.
    xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr);
    const bool recent = version && version->major_version >= 2;
    std::free(version);
    return recent;
}

} // namespace

bool shapesOffered(xcb_connection_t* connection)
{
    // A server's extensions stay as they are while a connection lasts, and
    // callers ask at every evaluation: one round trip per connection.
    static xcb_connection_t* asked = nullptr;
    static bool answer = false;
    if (connection != asked) {
        answer = askShapesOffered(connection);
        asked = connection;
    }
    return answer;
}

void setShape(xcb_connection_t* connection, std::uint32_t window, Kind kind, const std::optional<QRegion>& region)
{
    xcb_xfixes_region_t id = XCB_NONE;
    if (region) {
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : *region) {
            rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
        }
        id = xcb_generate_id(connection);
        xcb_xfixes_create_region(connection, id, uint32_t(rects.size()), rects.data());
    }
    const xcb_shape_kind_t shapeKind = kind == Kind::input ? XCB_SHAPE_SK_INPUT : XCB_SHAPE_SK_BOUNDING;
    xcb_xfixes_set_window_shape_region(connection, window, shapeKind, 0, 0, id);
    if (id != XCB_NONE) {
        xcb_xfixes_destroy_region(connection, id);
    }
    xcb_flush(connection);
}

} // namespace larkspin::X11WindowShapes
