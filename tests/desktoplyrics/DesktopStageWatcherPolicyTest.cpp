/*
 * Checks the pure rules that turn screens and window lists into facts about displays, with no
 * clock, signals or running watcher. Screens and text frames, y up, first become look targets, y
 * down like the window list. From those targets and a list, measure works out whether a display is
 * full screen and how much of its text is covered. The remaining tests flip window frames back to
 * y up, compare two sets of facts to write log lines, and find mirrored screens.
 */
#include "desktoplyrics/DesktopStageWatcherPolicy.h"

#include "tests/desktoplyrics/StageWatcherFakes.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace DesktopStageWatcherPolicy;
using Type = ScreenWindow::Type;

constexpr qint64 kOwnPID = 700;
constexpr qint64 kAppPID = 42;
constexpr qint64 kOtherPID = 43;

// Fields not set here keep ScreenWindow's own defaults, so a case spells out just what differs
// from a plain window of process 42.
ScreenWindow windowAt(QRect frame, qint64 owner = kAppPID, Type type = Type::normal)
{
    ScreenWindow window;
    window.ownerPID = owner;
    window.frame = frame;
    window.type = type;
    return window;
}

// The window is taken by value, so a change touches a copy and a window shared between cases stays
// as it was.
ScreenWindow with(ScreenWindow window, const std::function<void(ScreenWindow&)>& change)
{
    change(window);
    return window;
}

const QRect kMainScreen(0, 0, 1440, 900);
// Starts at x 1440, where the main screen ends, so the two share no area. Both rectangles have to
// match the frames of test::mainAndSideScreens, because the tests place windows by them on targets
// made from those screens.
const QRect kSideScreen(1440, 0, 1920, 1080);

TEST(DesktopStageWatcherPolicy, lookTargetsTurnFramesIntoTheWindowListsCoordinates)
{
    QList<DesktopScreen> screens = test::mainAndSideScreens();
    DesktopScreen nameless;
    nameless.frame = {-1280, 0, 1280, 1024};
    // Put between the two usable screens, so skipping it must neither end the walk nor upset the
    // side screen that follows.
    screens.insert(1, nameless);
    // Display 9 has text but no screen, so its entry leads to no target.
    const QHash<std::uint32_t, FrameRect> text{{1, {100, 300, 640, 120}}, {9, {0, 0, 10, 10}}};

    const QList<LookTarget> targets = lookTargets(screens, text);

    ASSERT_EQ(targets.size(), 2) << "a screen without a display number is not looked at";
    // y is flipped against the main screen's height of 900: 900 - 300 - 120 = 480. x and the size
    // stay as they are.
    EXPECT_EQ(targets[0], (LookTarget{1, QRectF(kMainScreen), true, QRectF(100, 480, 640, 120)}));
    EXPECT_EQ(targets[1], (LookTarget{2, QRectF(kSideScreen), false, std::nullopt}));
    EXPECT_TRUE(lookTargets({}, text).isEmpty());
}

TEST(DesktopStageWatcherPolicy, measureFindsFullScreenDisplays)
{
    // Without text there is nothing to cover, so these cases turn on full screen alone.
    const QList<LookTarget> targets = lookTargets(test::mainAndSideScreens(), {});
    // Both helpers take and return a window, so they nest: fullScreen(active(...)) sets both
    // flags.
    const auto active = [](ScreenWindow w) { return with(w, [](ScreenWindow& x) { x.active = true; }); };
    const auto fullScreen = [](ScreenWindow w) { return with(w, [](ScreenWindow& x) { x.fullScreenState = true; }); };
    const ScreenWindow desktopMain = windowAt(kMainScreen, 900, Type::desktop);
    const ScreenWindow desktopSide = windowAt(kSideScreen, 900, Type::desktop);
    struct Case {
        const char* name;
        QList<ScreenWindow> windows;
        bool mainFullScreen;
        bool sideFullScreen;
    };
    // Lists run from the bottom window to the top one, which is why swapping the full-screen
    // window and the desktop changes the answer. Filling is enough for the focused app on the
    // screen with a top panel; elsewhere the window has to carry the full-screen state. A window
    // at (2, 2) of 1436 × 896 ends at 1438 and 898, two points off each edge, and passes; one
    // starting at x 3 fails although its other edges fit.
    const Case cases[] = {
        {"nothing open", {desktopMain, desktopSide}, false, false},
        {"the focused app fills a screen with a top panel", {desktopMain, active(windowAt(kMainScreen))}, true, false},
        {"another window of the focused app fills it",
         {windowAt(kMainScreen), active(windowAt({10, 30, 200, 100}))}, true, false},
        {"the focused app fills a screen without a top panel", {active(windowAt(kSideScreen))}, false, false},
        {"within two points of each edge", {active(windowAt({2, 2, 1436, 896}))}, true, false},
        {"three points short", {active(windowAt({3, 0, 1437, 900}))}, false, false},
        {"an app that is not focused", {windowAt(kMainScreen), active(windowAt({0, 0, 10, 10}, kOtherPID))}, false,
         false},
        {"the focused window does not say its process", {active(windowAt(kMainScreen, 0))}, false, false},
        {"a panel of the focused app", {active(windowAt(kMainScreen, kAppPID, Type::dock))}, false, false},
        {"a full-screen window over the desktop", {desktopSide, fullScreen(windowAt(kSideScreen, kOtherPID))}, false,
         true},
        {"a full-screen window under a desktop window", {fullScreen(windowAt(kSideScreen, kOtherPID)), desktopSide},
         false, false},
        {"a full-screen window on the main screen, no app focused", {fullScreen(windowAt(kMainScreen))}, true, false},
        {"a full-screen window that does not fill", {fullScreen(windowAt({1440, 0, 1920, 1000}))}, false, false},
        {"a minimised full-screen window",
         {with(fullScreen(windowAt(kSideScreen)), [](ScreenWindow& w) { w.hidden = true; })}, false, false},
        {"a full-screen window on another workspace",
         {with(fullScreen(windowAt(kSideScreen)), [](ScreenWindow& w) { w.onCurrentWorkspace = false; })}, false,
         false},
        {"our own full-screen window", {fullScreen(active(windowAt(kSideScreen, kOwnPID)))}, false, false},
        {"our own window focused over an app that fills", {windowAt(kMainScreen), active(windowAt(kMainScreen, kOwnPID))},
         false, false},
    };
    for (const Case& c : cases) {
        const QHash<std::uint32_t, DisplayFacts> facts = measure(targets, c.windows, kOwnPID);
        // Indexing a const QHash with a key it lacks gives a default value, so without this check
        // a dropped display would pass as one that is not full screen.
        ASSERT_EQ(facts.size(), 2) << c.name;
        EXPECT_EQ(facts[1].fullScreen, c.mainFullScreen) << c.name;
        EXPECT_EQ(facts[2].fullScreen, c.sideFullScreen) << c.name;
        // A window list says nothing about mirroring or sleep, so measure leaves both false; the
        // watcher's displayFacts answers them.
        EXPECT_FALSE(facts[1].isMirrored || facts[1].isAsleep) << c.name;
    }
}

TEST(DesktopStageWatcherPolicy, measureCoversTheTextWithOrdinaryShownWindowsOnly)
{
    // Text 640 wide at (100, 480) on the main screen, y down.
    const QList<LookTarget> targets = lookTargets(test::mainAndSideScreens(), {{1, {100, 300, 640, 120}}});
    // Reaches x 420 while the text starts at 100, so it covers 320 of 640 points, the 0.5 expected
    // below.
    const QRect leftHalf(0, 0, 420, 900);
    struct Case {
        const char* name;
        QList<ScreenWindow> windows;
        double fraction;
    };
    // Opacity counts as zero or not zero: at 0.3 the window still covers its whole half. The text
    // spans y 480 to 600, so the last window, which starts at 600, touches it and covers nothing.
    const Case cases[] = {
        {"a normal window over the left half", {windowAt(leftHalf)}, 0.5},
        {"a window over all of it", {windowAt(kMainScreen)}, 1},
        {"a panel", {windowAt(leftHalf, kAppPID, Type::dock)}, 0},
        {"a menu or tooltip", {windowAt(leftHalf, kAppPID, Type::other)}, 0},
        {"the desktop", {windowAt(kMainScreen, kAppPID, Type::desktop)}, 0},
        {"our own window", {windowAt(leftHalf, kOwnPID)}, 0},
        {"a minimised window", {with(windowAt(leftHalf), [](ScreenWindow& w) { w.hidden = true; })}, 0},
        {"a window on another workspace",
         {with(windowAt(leftHalf), [](ScreenWindow& w) { w.onCurrentWorkspace = false; })}, 0},
        {"a fully transparent window", {with(windowAt(leftHalf), [](ScreenWindow& w) { w.opacity = 0; })}, 0},
        {"a translucent window", {with(windowAt(leftHalf), [](ScreenWindow& w) { w.opacity = 0.3; })}, 0.5},
        {"a window below the text", {windowAt({0, 600, 1440, 300})}, 0},
    };
    for (const Case& c : cases) {
        const QHash<std::uint32_t, DisplayFacts> facts = measure(targets, c.windows, kOwnPID);
        EXPECT_DOUBLE_EQ(facts[1].coveredFraction, c.fraction) << c.name;
        EXPECT_EQ(facts[2].coveredFraction, 0) << c.name << ": a display without text";
    }
}

TEST(DesktopStageWatcherPolicy, uncoveredFramesAreTheShownWindowsButTheDesktop)
{
    const ScreenWindow dock = windowAt({0, 0, 1440, 24}, 500, Type::dock);
    const ScreenWindow app = windowAt({100, 50, 200, 100});
    const ScreenWindow menu = windowAt({120, 70, 50, 80}, kAppPID, Type::other);
    // The desktop, the hidden window and the one on another workspace drop out; the rest keep
    // their order. Panels and menus stay in, though measure does not count them as cover.
    const QList<ScreenWindow> windows{
        windowAt(kMainScreen, 900, Type::desktop),
        dock,
        app,
        with(windowAt({5, 5, 5, 5}), [](ScreenWindow& w) { w.hidden = true; }),
        with(windowAt({6, 6, 6, 6}), [](ScreenWindow& w) { w.onCurrentWorkspace = false; }),
        windowAt({7, 7, 7, 7}, kOwnPID),
        menu,
    };

    // 900 is the main screen's height, used to flip y: the dock gives 900 - 0 - 24 = 876, the app
    // 900 - 50 - 100 = 750 and the menu 900 - 70 - 80 = 750. No process is passed, so our own
    // windows cannot be told apart here.
    const QList<FrameRect> frames = uncoveredFrames(windows, 900);

    // The app's own settings window stays in front of the lyrics as well.
    EXPECT_EQ(frames,
              (QList<FrameRect>{{0, 876, 1440, 24}, {100, 750, 200, 100}, {7, 886, 7, 7}, {120, 750, 50, 80}}));
}

TEST(DesktopStageWatcherPolicy, changeLinesNameDisplaysWhoseFullScreenOrCoveredStateChanged)
{
    using Facts = QHash<std::uint32_t, DisplayFacts>;
    // The first two members, mirrored and asleep, stay false, so no line can come from them.
    const auto facts = [](bool fullScreen, double covered) { return DisplayFacts{false, false, fullScreen, covered}; };
    struct Case {
        const char* name;
        Facts before;
        Facts after;
        QStringList lines;
    };
    // Covered means a fraction of 0.6 or more, and a line appears when that state or full screen
    // flips, not when the fraction just moves. A new display is compared with one neither full
    // screen nor covered, so 0.5 is silent; a display that went is silent too. A line gives both
    // states even when one changed, and display 3 comes before 7 whatever order the hash holds
    // them in.
    const Case cases[] = {
        {"a new display, half covered", {}, {{1, facts(false, 0.5)}}, {}},
        {"a new display, full screen", {}, {{1, facts(true, 0)}}, {"desktop: display=1 fullScreen=true covered=false"}},
        {"covered reaches 0.6", {{1, facts(false, 0.5)}}, {{1, facts(false, 0.6)}},
         {"desktop: display=1 fullScreen=false covered=true"}},
        {"covered falls below 0.6", {{1, facts(false, 0.6)}}, {{1, facts(false, 0.59)}},
         {"desktop: display=1 fullScreen=false covered=false"}},
        {"covered grows further", {{1, facts(false, 0.6)}}, {{1, facts(false, 1)}}, {}},
        {"full screen ends", {{1, facts(true, 1)}}, {{1, facts(false, 1)}},
         {"desktop: display=1 fullScreen=false covered=true"}},
        {"a display that went", {{2, facts(true, 1)}}, {}, {}},
        {"by display number", {}, {{7, facts(true, 0)}, {3, facts(false, 0.9)}},
         {"desktop: display=3 fullScreen=false covered=true", "desktop: display=7 fullScreen=true covered=false"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(changeLines(c.before, c.after), c.lines) << c.name;
    }
}

TEST(DesktopStageWatcherPolicy, screensWithTheSameFrameAreMirrored)
{
    QList<DesktopScreen> screens = test::mainAndSideScreens();
    // Keeps the frame and takes a new number and name, so the frame alone can make the two count
    // as mirrored.
    DesktopScreen copy = screens[0];
    copy.displayID = 3;
    copy.name = QStringLiteral("HDMI-1");
    screens << copy;

    // Asked from both sides, since neither screen of a mirrored pair is treated as the source.
    EXPECT_TRUE(isMirrored(screens, 1));
    EXPECT_TRUE(isMirrored(screens, 3));
    EXPECT_FALSE(isMirrored(screens, 2));
    EXPECT_FALSE(isMirrored(screens, 99)) << "an unknown display";
    EXPECT_FALSE(isMirrored(test::mainAndSideScreens(), 1));
}

} // namespace
} // namespace larkspin
