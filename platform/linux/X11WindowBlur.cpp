#include "platform/linux/X11WindowBlur.h"

#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/X11WindowManagerHints.h"
#include "platform/standin/StandinWindowBlur.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace larkspin {

namespace {

const QByteArray kBlurBehindRegion = QByteArrayLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION");

} // namespace

bool X11WindowBlur::available() const
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !screens_.compositing()) {
        return false;
    }
    return X11WindowManagerHints::supported(connection, {kBlurBehindRegion}).contains(kBlurBehindRegion);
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
    // Zero items still create the property, and its presence is the request; replacing also drops
    // any region set before.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), blur, XCB_ATOM_CARDINAL, 32,
                        0, nullptr);
    // No reply is awaited, so without a flush the request could sit in xcb's buffer.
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
