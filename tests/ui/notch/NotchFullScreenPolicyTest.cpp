/*
 * Feeds hand-built window lists, screens and pointer positions to the rules that decide when the
 * notch gives way to something full screen. The rules drop windows that don't count, name the
 * frontmost process, classify what fills the screen, tell whether the panel is down and turn kind
 * and panel into a verdict. Each rule is tested by itself through plain arguments, so the tests
 * share no state and need no order.
 */
#include "ui/notch/NotchFullScreenPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace Policy = NotchFullScreenPolicy;

namespace {

constexpr qint64 kApp = 42;
constexpr qint64 kOtherApp = 43;
constexpr qint64 kBackdrop = 50;

// 1440 × 900 under a 24-point top panel.
NotchScreen panelScreen()
{
    // The first rectangle is the whole screen, the second what the panel leaves free. The band is
    // the gap between their tops, 24 - 0 = 24, while 24 + 876 = 900 keeps the bottoms level.
    return {QRect(0, 0, 1440, 900), QRect(0, 24, 1440, 876)};
}

// 1920 × 1080 to its right, without a panel.
NotchScreen bareScreen()
{
    return {QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1080)};
}

// The 1440 × 900 pixels of panelScreen() at twice the scale, the panel's 24
// pixels 12 points.
NotchScreen scaledPanelScreen()
{
    // The third value is the scale: 720 × 2 = 1440 and 450 × 2 = 900. The two screens above leave
    // it out and rely on a default under which pixels and points agree.
    return {QRect(0, 0, 720, 450), QRect(0, 12, 720, 438), 2};
}

// Sets just owner, frame and type. The tests depend on the defaults of the rest: shown, on the
// current workspace, not active and without the full-screen state.
ScreenWindow window(qint64 pid, QRect frame, ScreenWindow::Type type = ScreenWindow::Type::normal)
{
    ScreenWindow w;
    w.ownerPID = pid;
    w.frame = frame;
    w.type = type;
    return w;
}

ScreenWindow fullScreenWindow(qint64 pid, QRect frame)
{
    ScreenWindow w = window(pid, frame);
    w.fullScreenState = true;
    return w;
}

} // namespace

// A space needs the backdrop process's window over the whole screen, an app window filling the
// part under the band, and no desktop window on that screen. A presentation needs a normal window
// of the frontmost process over the whole screen and, where there is no panel to cover, the
// full-screen state too.
TEST(NotchFullScreenPolicy, ClassifiesWhatFillsTheNotchScreen)
{
    using Kind = Policy::Kind;
    using Type = ScreenWindow::Type;
    const ScreenWindow backdrop = window(kBackdrop, QRect(0, 0, 1440, 900), Type::other);
    const ScreenWindow desktop = window(7, QRect(0, 0, 1440, 900), Type::desktop);
    struct Case {
        const char* name;
        NotchScreen screen;
        QList<ScreenWindow> windows;
        std::optional<qint64> backdropPID;
        // The workspace rows name another app or none here, so that the app's window can't count
        // as a presentation instead.
        std::optional<qint64> frontmostPID;
        Kind expected;
    };
    // Edges may miss by 2 points, not 3: below the band, 26 - 24 = 2 still makes a space and 27 -
    // 24 = 3 doesn't. At scale 2 the frame is divided first: {4, 4, 1432, 892} becomes {2, 2, 716,
    // 446}, ending at 718 and 448, 2 short of 720 and 450. The origin of a screen to the right
    // isn't scaled: from 1440, a width of 1920 pixels is the full 960 points, while 960 pixels
    // reach half way.
    const Case cases[] = {
        {"nothing", panelScreen(), {}, kBackdrop, kApp, Kind::none},
        // A full-screen workspace: its backdrop and an app's window under the band.
        {"workspace", panelScreen(), {backdrop, window(kApp, {0, 24, 1440, 876})}, kBackdrop, kOtherApp, Kind::space},
        {"workspace, window 2 below the band", panelScreen(), {backdrop, window(kApp, {0, 26, 1440, 874})}, kBackdrop,
         std::nullopt, Kind::space},
        {"workspace, window 3 below the band", panelScreen(), {backdrop, window(kApp, {0, 27, 1440, 873})}, kBackdrop,
         std::nullopt, Kind::none},
        {"desktop window blocks a workspace", panelScreen(),
         {desktop, backdrop, window(kApp, {0, 24, 1440, 876})}, kBackdrop, kOtherApp, Kind::none},
        {"desktop on another screen does not", panelScreen(),
         {window(7, bareScreen().geometry, Type::desktop), backdrop, window(kApp, {0, 24, 1440, 876})}, kBackdrop,
         kOtherApp, Kind::space},
        {"no backdrop process, no workspace", panelScreen(), {backdrop, window(kApp, {0, 24, 1440, 876})},
         std::nullopt, kOtherApp, Kind::none},
        {"backdrop of another process", panelScreen(), {backdrop, window(kApp, {0, 24, 1440, 876})}, kOtherApp + 9,
         kOtherApp, Kind::none},
        {"backdrop short of the top", panelScreen(),
         {window(kBackdrop, {0, 3, 1440, 897}, Type::other), window(kApp, {0, 24, 1440, 876})}, kBackdrop, kOtherApp,
         Kind::none},
        // Presentations: the frontmost app over the panel too.
        {"frontmost app covers all", panelScreen(), {window(kApp, {0, 0, 1440, 900})}, std::nullopt, kApp,
         Kind::presentation},
        {"another app covers all", panelScreen(), {window(kOtherApp, {0, 0, 1440, 900})}, std::nullopt, kApp,
         Kind::none},
        {"no frontmost app", panelScreen(), {window(kApp, {0, 0, 1440, 900})}, std::nullopt, std::nullopt,
         Kind::none},
        {"maximised with the panel free", panelScreen(), {window(kApp, {0, 24, 1440, 876})}, std::nullopt, kApp,
         Kind::none},
        {"within 2 on every side", panelScreen(), {window(kApp, {2, 2, 1436, 896})}, std::nullopt, kApp,
         Kind::presentation},
        {"3 short on the left", panelScreen(), {window(kApp, {3, 0, 1437, 900})}, std::nullopt, kApp, Kind::none},
        {"3 short at the bottom", panelScreen(), {window(kApp, {0, 0, 1440, 897})}, std::nullopt, kApp, Kind::none},
        {"a dock is no app window", panelScreen(), {window(kApp, {0, 0, 1440, 900}, Type::dock)}, std::nullopt, kApp,
         Kind::none},
        {"covering another screen", panelScreen(), {window(kApp, bareScreen().geometry)}, std::nullopt, kApp,
         Kind::none},
        // Without a panel a maximised window covers the screen as well: only
        // the full-screen state tells a presentation.
        {"no panel, maximised", bareScreen(), {window(kApp, bareScreen().geometry)}, std::nullopt, kApp, Kind::none},
        {"no panel, full-screen state", bareScreen(), {fullScreenWindow(kApp, bareScreen().geometry)}, std::nullopt,
         kApp, Kind::presentation},
        {"panel, full-screen state under it", panelScreen(), {fullScreenWindow(kApp, {0, 24, 1440, 876})},
         std::nullopt, kApp, Kind::none},
        {"zero-size screen", NotchScreen{}, {window(kApp, {0, 0, 1440, 900})}, std::nullopt, kApp, Kind::none},
        // The list counts the window system's pixels, the screen Qt's points.
        {"twice the scale, all its pixels", scaledPanelScreen(), {window(kApp, {0, 0, 1440, 900})}, std::nullopt, kApp,
         Kind::presentation},
        {"twice the scale, as many pixels as it has points", scaledPanelScreen(), {window(kApp, {0, 0, 720, 450})},
         std::nullopt, kApp, Kind::none},
        {"twice the scale, within 2 points", scaledPanelScreen(), {window(kApp, {4, 4, 1432, 892})}, std::nullopt,
         kApp, Kind::presentation},
        {"twice the scale, 3 points short on the left", scaledPanelScreen(), {window(kApp, {6, 0, 1434, 900})},
         std::nullopt, kApp, Kind::none},
        {"twice the scale, a screen to the right", {QRect(1440, 0, 960, 540), QRect(1440, 0, 960, 540), 2},
         {fullScreenWindow(kApp, {1440, 0, 1920, 1080})}, std::nullopt, kApp, Kind::presentation},
        {"twice the scale, a quarter of a screen to the right", {QRect(1440, 0, 960, 540), QRect(1440, 0, 960, 540), 2},
         {fullScreenWindow(kApp, {1440, 0, 960, 540})}, std::nullopt, kApp, Kind::none},
        {"half the scale, all its pixels", {QRect(0, 0, 2880, 1800), QRect(0, 48, 2880, 1752), 0.5},
         {window(kApp, {0, 0, 1440, 900})}, std::nullopt, kApp, Kind::presentation},
        {"one and a half, all its pixels", {QRect(0, 0, 960, 600), QRect(0, 16, 960, 584), 1.5},
         {window(kApp, {0, 0, 1440, 900})}, std::nullopt, kApp, Kind::presentation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Policy::classify({c.screen, c.windows, c.backdropPID, c.frontmostPID}), c.expected);
    }
}

// Judges rectangles alone, without owners or types. Each edge may lie outside the screen's edge or
// up to the tolerance inside it.
TEST(NotchFullScreenPolicy, CoversWithinTwoPointsOnEverySide)
{
    const QRectF screen(0, 0, 1440, 900);
    struct Case {
        const char* name;
        QRectF window;
        // Extra room for the top edge alone, added to the 2 points: with 24 the window may start
        // at 26.
        double topAllowance;
        bool covers;
    };
    const Case cases[] = {
        {"exactly", screen, 0, true},
        {"larger", QRectF(-10, -10, 1460, 920), 0, true},
        {"1.5 short on the left", QRectF(1.5, 0, 1438.5, 900), 0, true},
        {"3 short on the left", QRectF(3, 0, 1437, 900), 0, false},
        {"1.5 short on the right", QRectF(0, 0, 1438.5, 900), 0, true},
        {"3 short on the right", QRectF(0, 0, 1437, 900), 0, false},
        {"1.5 short at the bottom", QRectF(0, 0, 1440, 898.5), 0, true},
        {"3 short at the bottom", QRectF(0, 0, 1440, 897), 0, false},
        {"1.5 short at the top", QRectF(0, 1.5, 1440, 898.5), 0, true},
        {"3 short at the top", QRectF(0, 3, 1440, 897), 0, false},
        {"under a 24 band, allowed", QRectF(0, 24, 1440, 876), 24, true},
        {"under a 24 band, 3 more", QRectF(0, 27, 1440, 873), 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Policy::covers(c.window, screen, c.topAllowance), c.covers);
    }
}

TEST(NotchFullScreenPolicy, CountsShownWindowsOfOthersWithAnOwner)
{
    constexpr qint64 own = 700;
    ScreenWindow kept = window(kApp, {0, 0, 100, 100});
    kept.workspace = 1;
    ScreenWindow everywhere = window(kOtherApp, {0, 0, 100, 100});
    // -1 stands for all workspaces. Such a window has no single number, yet must count because it
    // is shown on the current one.
    everywhere.workspace = -1;
    ScreenWindow hidden = window(kApp, {0, 0, 100, 100});
    hidden.hidden = true;
    ScreenWindow elsewhere = window(kApp, {0, 0, 100, 100});
    elsewhere.workspace = 2;
    // The call passes no number for the current workspace, so this flag has to say that the window
    // is out of sight.
    elsewhere.onCurrentWorkspace = false;
    const ScreenWindow ours = window(own, {0, 0, 100, 100});
    const ScreenWindow unowned = window(0, {0, 0, 100, 100});
    const ScreenWindow empty = window(kApp, {0, 0, 0, 0});

    EXPECT_EQ(Policy::countedWindows({kept, hidden, ours, elsewhere, unowned, everywhere, empty}, own),
              (QList<ScreenWindow>{kept, everywhere}));
}

TEST(NotchFullScreenPolicy, FrontmostIsTheActiveWindowsOwner)
{
    ScreenWindow active = window(kApp, {0, 0, 100, 100});
    active.active = true;
    ScreenWindow activeUnowned = window(0, {0, 0, 100, 100});
    activeUnowned.active = true;
    const ScreenWindow other = window(kOtherApp, {0, 0, 100, 100});

    EXPECT_EQ(Policy::frontmostPID({other, active}), kApp);
    EXPECT_EQ(Policy::frontmostPID({other}), std::nullopt);
    // An active window without an owner gives no answer. Neither 0 nor the next window's owner may
    // stand in, or classify could take a background app's window for a presentation.
    EXPECT_EQ(Policy::frontmostPID({other, activeUnowned}), std::nullopt);
}

// Off wins over everything. When on, a presentation hides the notch whatever the panel does, while
// a workspace hides it just as long as the panel is neither kept down nor revealed. Either flag
// alone is enough to keep the notch there.
TEST(NotchFullScreenPolicy, VerdictHidesForPresentationsAlwaysAndWorkspacesWhileThePanelIsAway)
{
    using Kind = Policy::Kind;
    struct Case {
        bool enabled;
        Kind kind;
        bool stays;
        bool revealed;
        bool hides;
    };
    const Case cases[] = {
        {true, Kind::none, false, false, false},
        {true, Kind::presentation, false, false, true},
        {true, Kind::presentation, true, true, true},
        {true, Kind::space, false, false, true},
        {true, Kind::space, true, false, false},
        {true, Kind::space, false, true, false},
        {false, Kind::presentation, false, false, false},
        {false, Kind::space, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << ' ' << Policy::kindName(c.kind) << ' ' << c.stays << ' '
                                        << c.revealed);
        EXPECT_EQ(Policy::hidesNotch(c.enabled, c.kind, c.stays, c.revealed), c.hides);
    }
}

// The answer depends on the previous one. Coming down takes a pointer between 1 above and 2 below
// the top edge; staying down takes one within 76 or over the notch window. This keeps the panel
// from flickering while the pointer moves between 2 and 76.
TEST(NotchFullScreenPolicy, PanelComesDownAtTheTopEdgeAndStaysWithinTheBand)
{
    // Band 24: revealed, the panel stays down to 24 + 52 = 76.
    const QRectF notchWindow(620, 24, 200, 300);
    struct Case {
        const char* name;
        bool wasRevealed;
        QPointF pointer;
        // The notch window's frame, if there is one. The band's height comes from the screen's two
        // rectangles, which is why the limit of 76 holds with this empty.
        std::optional<QRectF> band;
        bool revealed;
    };
    // The pointer {700, 250} is below 76 but inside the window's 620 to 820 by 24 to 324, so it
    // holds a panel that is down and doesn't fetch one that is away. {1500, 10} is high enough to
    // stay, but past the right edge at 1440, so the panel goes.
    const Case cases[] = {
        {"touches the top edge", false, {700, 2}, std::nullopt, true},
        {"3 below the top edge", false, {700, 3}, std::nullopt, false},
        {"1 above the top", false, {700, -1}, std::nullopt, true},
        {"more than 1 above the top", false, {700, -1.5}, std::nullopt, false},
        {"stays within band + 52", true, {700, 76}, std::nullopt, true},
        {"goes below band + 52", true, {100, 77}, std::nullopt, false},
        {"stays over the notch window", true, {700, 250}, notchWindow, true},
        {"the notch window does not bring it down", false, {700, 250}, notchWindow, false},
        {"right of the screen", true, {1500, 10}, std::nullopt, false},
        {"left of the screen", false, {-1, 0}, std::nullopt, false},
        {"below the screen", true, {700, 901}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Policy::menuBarRevealed(c.wasRevealed, c.pointer, panelScreen(), c.band), c.revealed);
    }
}
