#include "platform/linux/DisplayServerScreens.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace larkspin {

namespace {

bool x11Compositing()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return true;
    }
    // Qt's screens on one X display are the default screen's outputs.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(x11DefaultScreenNumber());
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom) {
        return true;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
}

} // namespace

int x11DefaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    bool ok = false;
    const int screen = dot < 0 ? 0 : display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

bool DisplayServerScreens::compositing() const
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return x11Compositing();
    }
    return true;
}

} // namespace larkspin
