/*
 * Runs X11WindowBlur against a real X server on which the test acts as compositor, then checks the
 * availability answer and the property left on windows. BlurringCompositorPlay controls the two
 * things the answer hangs on, the owner of the compositing selection and the root's list of
 * supported atoms. Its destructor takes both back, so one test's compositor is not seen by the
 * next.
 */
#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/X11WindowBlur.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace larkspin;

namespace {

// The test plays the compositor on its own X server: it owns the
// compositing selection and writes the root window's _NET_SUPPORTED list.
class BlurringCompositorPlay {
public:
    BlurringCompositorPlay() : connection_(qtX11Connection())
    {
        // The first screen's root, to match the screen number 0 in the selection's name.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        root_ = it.data->root;
        selection_ = x11Atom(connection_, "_NET_WM_CM_S0", false);
        supported_ = x11Atom(connection_, "_NET_SUPPORTED", false);
        owner_.create();
    }
    ~BlurringCompositorPlay()
    {
        // Done while owner_ still exists, since members go only after this body; the flush sends
        // the requests, which xcb would otherwise hold in its buffer.
        compositing(false);
        xcb_delete_property(connection_, root_, supported_);
        xcb_flush(connection_);
    }

    void compositing(bool running)
    {
        // XCB_NONE as the owner leaves the selection unowned, which is how a compositor that has
        // ended looks.
        xcb_set_selection_owner(connection_, running ? xcb_window_t(owner_.winId()) : xcb_window_t(XCB_NONE),
                                selection_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
    // `count` announced atoms of other names, with the blur atom at
    // `blurAt` (none when negative).
    void announce(int count, int blurAt)
    {
        std::vector<xcb_atom_t> atoms;
        for (int i = 0; i < count; ++i) {
            atoms.push_back(i == blurAt ? x11Atom(connection_, "_KDE_NET_WM_BLUR_BEHIND_REGION", false)
                                        : x11Atom(connection_, "_LARKSPIN_TEST_" + QByteArray::number(i), false));
        }
        // The length counts 32-bit items, not bytes. A count of 0 writes an empty list and does
        // not delete the property.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, supported_, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t selection_ = 0;
    xcb_atom_t supported_ = 0;
    QWindow owner_;
};

TEST(X11WindowBlur, AvailableOnlyWhileARunningCompositorAnnouncesBlurBehind)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
    struct Case {
        const char* name;
        bool compositing;
        int announced;
        int blurAt;
        bool available;
    };
    const Case cases[] = {
        {"a compositor without blur", true, 20, -1, false},
        {"a blurring compositor", true, 20, 7, true},
        // Past the first piece the list is read in.
        {"a blurring compositor with a long list", true, 600, 555, true},
        {"a list left behind by a compositor that is gone", false, 20, 7, false},
        {"no compositor and no list", false, 0, -1, false},
    };
    // One X11WindowBlur serves all the cases, so an answer remembered from the first case, false,
    // would fail the second, true.
    DisplayServerScreens screens;
    X11WindowBlur blur(screens);
    BlurringCompositorPlay play;
    for (const Case& c : cases) {
        play.compositing(c.compositing);
        play.announce(c.announced, c.blurAt);
        EXPECT_EQ(blur.available(), c.available) << c.name;
    }
}

TEST(X11WindowBlur, AWindowAsksForBlurBehindItsWholeSurface)
{
    xcb_connection_t* connection = qtX11Connection();
    ASSERT_NE(connection, nullptr);
    DisplayServerScreens screens;
    X11WindowBlur blur(screens);
    BlurringCompositorPlay play;
    play.compositing(true);
    play.announce(3, 1);
    // Left without create(), so the request meets a window that may have no X window yet; the
    // other one is created and never asks.
    QWindow asking;
    QWindow other;
    other.create();

    ASSERT_TRUE(blur.blurBehindIfAvailable(asking));

    const xcb_atom_t region = x11Atom(connection, "_KDE_NET_WM_BLUR_BEHIND_REGION", true);
    auto property = [&](const QWindow& window) {
        // Any type is accepted and nothing is deleted by reading. The reply is allocated by xcb,
        // and the caller frees it.
        return xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, xcb_window_t(window.winId()), region, XCB_ATOM_ANY, 0, 16),
            nullptr);
    };
    xcb_get_property_reply_t* asked = property(asking);
    ASSERT_NE(asked, nullptr);
    // An empty region: the whole window.
    EXPECT_EQ(asked->type, XCB_ATOM_CARDINAL);
    EXPECT_EQ(asked->format, 32);
    EXPECT_EQ(xcb_get_property_value_length(asked), 0);
    std::free(asked);
    xcb_get_property_reply_t* notAsked = property(other);
    ASSERT_NE(notAsked, nullptr);
    // The server answers for a missing property too, with type none, so the reply itself is not
    // null.
    EXPECT_EQ(notAsked->type, xcb_atom_t(XCB_NONE));
    std::free(notAsked);

    // The announced list stays in place, so the refusal can come only from the selection having no
    // owner.
    play.compositing(false);
    QWindow later;
    later.create();
    EXPECT_FALSE(blur.blurBehindIfAvailable(later));
    xcb_get_property_reply_t* refused = property(later);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->type, xcb_atom_t(XCB_NONE));
    std::free(refused);
}

} // namespace
