#pragma once

#include "platform/Screens.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <memory>

struct xcb_connection_t;

namespace larkspin {

// The display server Qt runs on: on X11 a compositor is running exactly while
// some client owns the screen's _NET_WM_CM_Sn selection; Wayland always
// composites; the off-screen platform draws into images, where transparency
// is kept. Needs a QGuiApplication.
class DisplayServerScreens final : public Screens {
public:
    bool compositing() const override;
};

// Whether the display server lets a client draw on a GPU: on X11 the DRI3 or
// DRI2 extension (or the NV-GLX of a driver that brings its own GLX), on
// Wayland a render node the user may open. True on other platforms, which
// have nothing to tell. Needs a QGuiApplication.
bool directRenderingOffered();

// The screen part of DISPLAY (":1.2" is screen 2): the X screen Qt's
// connection opened. 0 when DISPLAY names none.
int x11DefaultScreenNumber();

// Qt's own X11 connection; none off X11.
xcb_connection_t* qtX11Connection();

// The root window of the X screen a connection opened on DISPLAY (by Qt or
// with xcb_connect(nullptr, …)); 0 when the server has no such screen.
std::uint32_t x11RootWindow(xcb_connection_t* connection);

// An xcb reply, freed with it.
struct XcbReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbReplyFree>;

// The atom of `name`; 0 (none) when it cannot be had, or when `onlyIfExists`
// and no client has named it yet.
std::uint32_t x11Atom(xcb_connection_t* connection, const QByteArray& name, bool onlyIfExists);

} // namespace larkspin
