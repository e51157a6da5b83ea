/*
 * Answers questions about the display server from Qt's platform name and, on X11, from requests
 * sent over Qt's own connection. The compositor query gets its connection, screen number and atom
 * from the functions further down. Each request waits for its reply, which the caller must free.
 * Without an X connection, compositing and direct rendering are both assumed.
 */
#include "platform/linux/DisplayServerScreens.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

#include <unistd.h>

namespace larkspin {

namespace {

bool x11Compositing()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) {
        return true;
    }
    // Qt's screens on one X display are the default screen's outputs. The
    // panel asks on every show: the selection's name is looked up once, as
    // the application keeps its one display for its life.
    static const xcb_atom_t atom =
        x11Atom(connection, "_NET_WM_CM_S" + QByteArray::number(x11DefaultScreenNumber()), false);
    // Without the atom the question cannot be put, so compositing is assumed; a failed owner query
    // below counts as no compositor instead.
    if (atom == XCB_NONE) {
        return true;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

bool x11HasExtension(xcb_connection_t* connection, const QByteArray& name)
{
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, uint16_t(name.size()), name.constData()), nullptr);
    // The server also replies about an extension it lacks, so the reply alone proves nothing; a
    // null reply means the request failed.
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}

bool openableRenderNode()
{
    const QDir nodes(QStringLiteral("/dev/dri"));
    // Device nodes are neither regular files nor folders: without QDir::System the listing would
    // leave them out.
    for (const QString& node : nodes.entryList({QStringLiteral("renderD*")}, QDir::System)) {
        if (::access(QFile::encodeName(nodes.filePath(node)).constData(), R_OK | W_OK) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool directRenderingOffered()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        xcb_connection_t* connection = qtX11Connection();
        // Each query is a round trip to the server, and the first extension found ends the search.
        return !connection || x11HasExtension(connection, "DRI3") || x11HasExtension(connection, "DRI2")
               || x11HasExtension(connection, "NV-GLX");
    }
    if (platform == QLatin1String("wayland")) {
        return openableRenderNode();
    }
    return true;
}

int x11DefaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // The dot is sought after the last colon, because a host name may hold dots too: "my.host:1.2"
    // gives 2, while "my.host:1" has no screen part and gives 0.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    bool ok = false;
    const int screen = dot < 0 ? 0 : display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

xcb_connection_t* qtX11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t x11RootWindow(xcb_connection_t* connection)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // `rem` counts the screens left, the current one included. Once it is 0, `data` must not be
    // read, hence the test here and again after the loop.
    for (int i = 0; i < x11DefaultScreenNumber() && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    return it.rem ? it.data->root : xcb_window_t(XCB_NONE);
}

std::uint32_t x11Atom(xcb_connection_t* connection, const QByteArray& name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists ? 1 : 0, uint16_t(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return atom;
}

bool DisplayServerScreens::compositing() const
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return x11Compositing();
    }
    return true;
}

} // namespace larkspin
