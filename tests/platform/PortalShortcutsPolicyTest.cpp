/*
 * Checks two sets of pure decisions behind global shortcuts by feeding them plain values, with no
 * bus and no window system. The portal tests turn a stored key code and modifier bits into trigger
 * text, and read variants from the bus into a shortcut list or a session handle. The backend test
 * takes facts about the session and expects a backend, and separately whether the portal has to be
 * asked. The tests share no state, so their order does not matter.
 */
#include "platform/linux/HotKeyBackendPolicy.h"
#include "platform/linux/PortalShortcutsPolicy.h"

#include <QDBusObjectPath>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(PortalShortcutsPolicy, AStoredChordBecomesThePortalsTriggerText)
{
    struct Case {
        int keyCode;
        int modifiers;
        std::optional<QString> trigger;
    };
    // The rows fix the modifier bits and their order in the text: 0x1A00 is 0x1000 (CTRL) + 0x0800
    // (ALT) + 0x0200 (SHIFT), and 0x0100 gives LOGO. One unknown bit refuses the whole chord
    // instead of being dropped.
    const Case cases[] = {
        {49, 0x1800, QStringLiteral("CTRL+ALT+space")},
        {15, 0x1A00, QStringLiteral("CTRL+ALT+SHIFT+r")},
        {124, 0x1800, QStringLiteral("CTRL+ALT+Right")},
        {43, 0x1800, QStringLiteral("CTRL+ALT+comma")},
        {0x1D, 0x0100, QStringLiteral("LOGO+0")},
        {122, 0, QStringLiteral("F1")},
        {90, 0x0800, QStringLiteral("ALT+F20")},
        {36, 0x1000, QStringLiteral("CTRL+Return")},
        // Caps Lock's bit, and a key the table does not know: no trigger.
        {49, 0x1C00, std::nullopt},
        {200, 0x1800, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortalShortcutsPolicy::preferredTrigger(c.keyCode, c.modifiers), c.trigger)
            << c.keyCode << "/" << c.modifiers;
    }
}

// Anything but the marshalled list the bus delivers is no list (the list
// itself is read in the portal's own answers, on the bus).
TEST(PortalShortcutsPolicy, AValueThatIsNoShortcutListGivesNone)
{
    // Text that merely spells the list's D-Bus signature must not pass for the list.
    EXPECT_EQ(PortalShortcutsPolicy::boundShortcuts(QVariant(QStringLiteral("a(sa{sv})"))), std::nullopt);
    EXPECT_EQ(PortalShortcutsPolicy::boundShortcuts(QVariant(QStringList{QStringLiteral("togglePanel")})),
              std::nullopt);
    EXPECT_EQ(PortalShortcutsPolicy::boundShortcuts(QVariant()), std::nullopt);
}

TEST(PortalShortcutsPolicy, TheSessionHandleIsAPathOrAStringThatIsOne)
{
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/session/1_42/larkspin_session1");
    EXPECT_EQ(PortalShortcutsPolicy::sessionHandle(QVariant::fromValue(QDBusObjectPath(path))), path);
    EXPECT_EQ(PortalShortcutsPolicy::sessionHandle(path), path);
    // Without a leading slash it is no object path, so the result is empty.
    EXPECT_EQ(PortalShortcutsPolicy::sessionHandle(QStringLiteral("larkspin_session1")), QString());
    // QVariant would turn 7 into the text "7", so converting to a string is not enough of a check.
    EXPECT_EQ(PortalShortcutsPolicy::sessionHandle(QVariant(7)), QString());
    EXPECT_EQ(PortalShortcutsPolicy::sessionHandle(QVariant()), QString());
}

// X11 grabs only on an X server of the session's own; under a Wayland
// compositor (XWayland included) the portal where it offers global
// shortcuts, else none.
TEST(HotKeyBackendPolicy, GrabsOnX11ThePortalUnderWaylandElseNone)
{
    using HotKeyBackendPolicy::Backend;
    struct Case {
        const char* name;
        HotKeyBackendPolicy::Facts facts;
        Backend backend;
        bool asksPortal;
    };
    // The facts' last value is empty where no portal answers. Only rows that end in X11 grabs skip
    // the portal question; "offscreen" asks and still gets none.
    const Case cases[] = {
        {"X11 session", {QStringLiteral("xcb"), false, true, std::nullopt}, Backend::x11Grabs, false},
        {"X11 session, portal too", {QStringLiteral("xcb"), false, true, 1u}, Backend::x11Grabs, false},
        {"X11 without a connection", {QStringLiteral("xcb"), false, false, 1u}, Backend::portal, true},
        {"Wayland with the portal", {QStringLiteral("wayland"), true, false, 1u}, Backend::portal, true},
        {"Wayland without it", {QStringLiteral("wayland"), true, false, std::nullopt}, Backend::none, true},
        {"XWayland with the portal", {QStringLiteral("xcb"), true, true, 2u}, Backend::portal, true},
        {"XWayland without it", {QStringLiteral("xcb"), true, true, std::nullopt}, Backend::none, true},
        {"offscreen", {QStringLiteral("offscreen"), false, false, std::nullopt}, Backend::none, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HotKeyBackendPolicy::choose(c.facts), c.backend) << c.name;
        EXPECT_EQ(HotKeyBackendPolicy::needsPortal(c.facts), c.asksPortal) << c.name;
    }
    EXPECT_TRUE(HotKeyBackendPolicy::isWaylandSession(QStringLiteral("wayland"), QString()));
    // Either argument is enough: the second names a Wayland display, which outweighs a session
    // type of "x11".
    EXPECT_TRUE(HotKeyBackendPolicy::isWaylandSession(QStringLiteral("x11"), QStringLiteral("wayland-0")));
    EXPECT_FALSE(HotKeyBackendPolicy::isWaylandSession(QStringLiteral("x11"), QString()));
    EXPECT_FALSE(HotKeyBackendPolicy::isWaylandSession(QString(), QString()));
}

} // namespace
} // namespace larkspin
