#include "platform/linux/DisplayServerScreens.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace larkspin;

namespace {

// The test's own X server runs no compositor until the test plays one: a
// compositor announces itself by owning the screen's _NET_WM_CM_S0 selection.
TEST(DisplayServerScreens, SeesACompositorByItsSelection)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
    DisplayServerScreens screens;
    EXPECT_FALSE(screens.compositing());

    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    const QByteArray name("_NET_WM_CM_S0");
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    ASSERT_NE(atom, nullptr);
    QWindow compositor;
    compositor.create();
    xcb_set_selection_owner(connection, xcb_window_t(compositor.winId()), atom->atom, XCB_CURRENT_TIME);
    xcb_flush(connection);
    EXPECT_TRUE(screens.compositing());

    xcb_set_selection_owner(connection, XCB_NONE, atom->atom, XCB_CURRENT_TIME);
    xcb_flush(connection);
    EXPECT_FALSE(screens.compositing());
    std::free(atom);
}

// The test's X server is a virtual one, without a GPU behind it.
TEST(DisplayServerScreens, AVirtualXServerOffersNoDirectRendering)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
    EXPECT_FALSE(directRenderingOffered());
}

} // namespace
