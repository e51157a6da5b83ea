// What a tiling window manager reads off the first-run card and the
// settings window on a real X server: the dialog window type, and size
// hints whose least and most sizes pin the card to its own size.
#include "app/shell/AppDelegate.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "ui/setup/SetupWindowCoordinator.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace larkspin;

namespace {

// Reads window properties back from the X server over the connection Qt itself uses, so the tests
// judge what a window manager would find there and not what the QWindow objects claim.
class FloatingWindows : public test::DelegateWithFakes {
protected:
    void SetUp() override
    {
        // Checked before anything else because the X11 native interface fetched below exists only
        // under the xcb platform. A failure here returns from SetUp, and gtest then skips the test
        // body.
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
        DelegateWithFakes::SetUp();
        connection_ = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }

    // The 0 is only_if_exists, so a name the server has not seen is interned rather than refused.
    // XCB_NONE therefore comes back only when the request itself got no reply.
    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_NONE);
        std::free(reply);
        return found;
    }

    // A property of the window as 32-bit values, as the server holds it.
    std::vector<std::uint32_t> property(const QWindow& window, const char* name, xcb_atom_t type) const
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        // The length of 64 counts 32-bit units, so at most 256 bytes are read. A missing property
        // or one of another type carries no value, and the result is then empty.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, xcb_window_t(window.winId()), atom(name), type, 0, 64),
            nullptr);
        std::vector<std::uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // The value length is in bytes: a full WM_NORMAL_HINTS of 72 bytes gives 72 / 4 = 18
            // values.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    struct Hints {
        bool hasMinimum = false;
        bool hasMaximum = false;
        QSize minimum;
        QSize maximum;
    };

    // WM_NORMAL_HINTS: flags, four obsolete fields, then the least and most sizes.
    Hints sizeHints(const QWindow& window) const
    {
        const std::vector<std::uint32_t> raw = property(window, "WM_NORMAL_HINTS", atom("WM_SIZE_HINTS"));
        Hints hints;
        // Index 8 is the last one read below. A shorter answer leaves both flags false and both
        // sizes invalid, so the callers' flag checks fail.
        if (raw.size() < 9) {
            return hints;
        }
        // Bits of the flags word: 16 marks the least size as set and 32 the most size, so a word
        // of 48 has both. Without its bit a size field means nothing.
        constexpr std::uint32_t minimumFlag = 16;
        constexpr std::uint32_t maximumFlag = 32;
        hints.hasMinimum = (raw[0] & minimumFlag) != 0;
        hints.hasMaximum = (raw[0] & maximumFlag) != 0;
        hints.minimum = QSize(int(raw[5]), int(raw[6]));
        hints.maximum = QSize(int(raw[7]), int(raw[8]));
        return hints;
    }

    bool isDialog(const QWindow& window) const
    {
        const std::vector<std::uint32_t> types = property(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
        // The property lists types in order of preference, and only the first is compared: a
        // window that put another type ahead of the dialog one would not pass.
        return !types.empty() && types.front() == atom("_NET_WM_WINDOW_TYPE_DIALOG");
    }

    // Borrowed from Qt, which owns and closes it.
    xcb_connection_t* connection_ = nullptr;
};

} // namespace

TEST_F(FloatingWindows, TheCardAndTheSettingsAreDialogsAndTheCardKeepsItsOwnSize)
{
    SetupWindowCoordinator& windows = delegate->setupCoordinator();
    windows.show(SetupStartSection::automatic);
    settle();
    ASSERT_TRUE(windows.windowIsGuidedFlow());
    QQuickWindow* card = windows.window();
    ASSERT_TRUE(card);
    EXPECT_TRUE(isDialog(*card));
    const Hints cardHints = sizeHints(*card);
    EXPECT_TRUE(cardHints.hasMinimum && cardHints.hasMaximum);
    // The hints are in the server's pixels and size() in Qt's device-independent ones, so the two
    // agree only at a scale factor of 1.
    EXPECT_EQ(cardHints.minimum, card->size());
    EXPECT_EQ(cardHints.maximum, card->size());

    // The card is still open here, so the settings window is fetched with windowOverCard() and not
    // window().
    windows.show(SetupStartSection::settings);
    settle();
    QQuickWindow* settings = windows.windowOverCard();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(isDialog(*settings));
    const Hints settingsHints = sizeHints(*settings);
    EXPECT_TRUE(settingsHints.hasMinimum && settingsHints.hasMaximum);
    EXPECT_EQ(settingsHints.minimum.width(), settingsHints.maximum.width()) << "a fixed width";
    EXPECT_LT(settingsHints.minimum.height(), settingsHints.maximum.height()) << "a height range";
}
