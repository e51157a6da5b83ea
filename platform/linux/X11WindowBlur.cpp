#include "platform/linux/X11WindowBlur.h"

#include "platform/linux/DisplayServerScreens.h"
#include "platform/standin/StandinWindowBlur.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace larkspin {

namespace {

const QByteArray kBlurBehindRegion = QByteArrayLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION");

// Whether the root window's _NET_SUPPORTED holds `atom`, read in pieces
// however long the list is.
bool rootSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom)
{
    const xcb_atom_t supported = x11Atom(connection, "_NET_SUPPORTED", true);
    if (supported == XCB_NONE) {
        return false;
    }
    constexpr uint32_t kPiece = 256;
    for (uint32_t offset = 0;; offset += kPiece) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, offset, kPiece), nullptr);
        if (!reply) {
            return false;
        }
        const bool atoms = reply->type == XCB_ATOM_ATOM && reply->format == 32;
        const auto* begin = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = atoms ? xcb_get_property_value_length(reply) / 4 : 0;
        const bool found = std::find(begin, begin + count, atom) != begin + count;
        const bool more = atoms && reply->bytes_after > 0;
        std::free(reply);
        if (found || !more) {
            return found;
        }
    }
}

} // namespace

bool X11WindowBlur::available() const
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !screens_.compositing()) {
        return false;
    }
    const xcb_atom_t blur = x11Atom(connection, kBlurBehindRegion, true);
    const xcb_window_t root = x11RootWindow(connection);
    return blur != XCB_NONE && root != XCB_NONE && rootSupports(connection, root, blur);
}

void X11WindowBlur::blurBehind(QWindow& window)
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) {
        return;
    }
    const xcb_atom_t blur = x11Atom(connection, kBlurBehindRegion, false);
    if (blur == XCB_NONE) {
        return;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), blur, XCB_ATOM_CARDINAL, 32,
                        0, nullptr);
    xcb_flush(connection);
}

std::unique_ptr<WindowBlur> makeDesktopWindowBlur(const Screens& screens)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return std::make_unique<X11WindowBlur>(screens);
    }
    return std::make_unique<StandinWindowBlur>();
}

} // namespace larkspin
