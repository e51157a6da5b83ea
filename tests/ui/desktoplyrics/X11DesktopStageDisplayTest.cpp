// The desktop-lyrics stage on a real X server (Xvfb) with a compositor
// (xcompmgr): under a window manager that keeps windows below (openbox, and
// xfwm4 where it is installed) it lies below every other window, menus,
// tooltips and lockers among them, also shown again; without one it shows
// only where the desktop would. Clicks pass through it either way, and
// without a compositor none is made.
#include "ui/desktoplyrics/X11DesktopStageFactory.h"
#include "ui/desktoplyrics/X11DesktopStageWindow.h"
#include "ui/desktoplyrics/X11StageRequests.h"

#include "core/async/ManualClock.h"
#include "platform/ScreenWindows.h"
#include "platform/linux/DisplayServerScreens.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Rendering.h"
#include "ui/chrome/ScreenGeometry.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/PressTarget.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/X11TestRequests.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// No window list of its own: the test says when the stacking changed.
class StackingChanges final : public ScreenWindows {
public:
    std::optional<QList<ScreenWindow>> list() const override { return std::nullopt; }
};

// Qt's screen coordinates to the stages' bottom-left ones.
FrameRect framed(const QRect& rect)
{
    return FrameRect::fromQt(QRectF(rect), ScreenGeometry::primaryHeight());
}

class StageOnScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // As the application does: no GPU on the virtual server.
        Rendering::chooseRenderer(directRenderingOffered());
        registerChromeTypes();
    }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
        display = test::displayOfThisRun();
        ASSERT_NE(display, nullptr);
    }

    // A stage at `area` (Qt's coordinates) ordered in and on the screen.
    DesktopStageFactory::Stage shownStage(const QRect& area)
    {
        DesktopStageFactory::Stage stage = factory.make(7, framed(area), 1);
        stage.window->orderFrontRegardless();
        EXPECT_TRUE(test::waitUntil([&] { return windowOf(stage).quickWindow().isExposed(); }, test::kPeerBudgetMs));
        return stage;
    }

    static X11DesktopStageWindow& windowOf(const DesktopStageFactory::Stage& stage)
    {
        return static_cast<X11DesktopStageWindow&>(*stage.window);
    }

    // A line of warm white text on a stage at `area`, once it shows; where
    // the text lies, in the screen's coordinates.
    QRect showLine(DesktopStageFactory::Stage& stage, const QRect& area)
    {
        DesktopLyricsLayout::Metrics metrics;
        metrics.stageFrame = framed(area);
        metrics.fontSize = 72;
        metrics.activeLineTop = 150;
        metrics.textCentreX = 600;
        metrics.maxTextWidth = 1100;
        stage.renderer->layout(metrics, 1);
        DesktopLyricsScene scene;
        scene.lines = {LyricLine{QStringLiteral("a"), 0, QStringLiteral("MMMMMMMMMMMM"), {}, {}}};
        scene.activeIndex = 0;
        stage.renderer->show(scene);
        // The line's raster is set off the main thread; then the stage fades in.
        EXPECT_TRUE(test::waitUntil([&] { return stage.renderer->textBounds().has_value(); }, test::kPeerBudgetMs));
        const auto bounds = stage.renderer->textBounds();
        if (!bounds) {
            return {};
        }
        const QRect text = bounds->toAlignedRect().translated(area.topLeft());
        // The stage's time moves on while frames come, as it would on its
        // own, until its entrance is over: every later frame then draws it
        // alike.
        std::chrono::milliseconds entered{0};
        EXPECT_TRUE(test::waitUntil(
            [&] {
                clock.advance(50ms);
                entered += 50ms;
                return entered >= 1s && litPixels(text) > 400;
            },
            test::kPeerBudgetMs))
            << "the line shows on the desktop";
        return text;
    }

    // Pixels of the text's warm white in `where` on the screen.
    int litPixels(const QRect& where)
    {
        const QByteArray pixels = display->grab(where);
        int lit = 0;
        // 32 bits a pixel, blue first.
        for (qsizetype i = 0; i + 3 < pixels.size(); i += 4) {
            const auto b = quint8(pixels[i]), g = quint8(pixels[i + 1]), r = quint8(pixels[i + 2]);
            lit += r > 180 && g > 160 && b > 140 ? 1 : 0;
        }
        return lit;
    }

    // Whether every pixel in `where` is `rgb`.
    bool allOf(const QRect& where, std::uint32_t rgb)
    {
        const QByteArray pixels = display->grab(where);
        if (pixels.isEmpty()) {
            return false;
        }
        for (qsizetype i = 0; i + 3 < pixels.size(); i += 4) {
            const std::uint32_t pixel =
                std::uint32_t(quint8(pixels[i + 2])) << 16 | std::uint32_t(quint8(pixels[i + 1])) << 8 | quint8(pixels[i]);
            if (pixel != rgb) {
                return false;
            }
        }
        return true;
    }

    QString xdotool(const QStringList& arguments) { return display->xdotool(arguments); }

    test::VirtualDisplay* display = nullptr;
    ManualClock clock;
    DisplayServerScreens screens;
    StackingChanges windows;
    QStringList logged;
    X11DesktopStageFactory factory{clock, screens, windows, [this](const QString& line) { logged << line; }};
};

using WindowManager = test::VirtualDisplay::WindowManager;

// Under a window manager that keeps windows below the others, each of those
// that stack windows their own way.
class StageBelowWindows : public StageOnScreen, public ::testing::WithParamInterface<WindowManager> {
protected:
    void SetUp() override
    {
        StageOnScreen::SetUp();
        if (const QString why = test::VirtualDisplay::missing(GetParam()); !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
        const QString failed = display->startWindowManager(GetParam());
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        ASSERT_EQ(display->startCompositor(), QString());
        ASSERT_TRUE(factory.isAvailable()) << factory.unavailableReason().toStdString();
    }

    void TearDown() override { display->stopWindowManager(); }

    // The name the window manager gives itself (_NET_WM_NAME).
    static QString windowManagerName()
    {
        return GetParam() == WindowManager::openbox ? u"Openbox"_qs : u"Xfwm4"_qs;
    }
};

INSTANTIATE_TEST_SUITE_P(, StageBelowWindows, ::testing::Values(WindowManager::openbox, WindowManager::xfwm4),
                         [](const ::testing::TestParamInfo<WindowManager>& info) {
                             return test::VirtualDisplay::programOf(info.param).toStdString();
                         });

// With no window manager at all: nothing keeps a window below the others.
class StageWithCutOuts : public StageOnScreen {
protected:
    void SetUp() override
    {
        StageOnScreen::SetUp();
        display->stopWindowManager();
        ASSERT_EQ(display->startCompositor(), QString());
        ASSERT_TRUE(factory.isAvailable()) << factory.unavailableReason().toStdString();
    }
};

TEST_P(StageBelowWindows, AClickOnTheStageReachesTheDesktopAndTheStageStaysWhereItIsPutOnEveryWorkspace)
{
    // The desktop's own window under everything, as a file manager keeps one.
    test::OtherClientWindow desktop(display->name(), {.area = QRect(0, 0, 1440, 900),
                                                      .rgb = 0x305030,
                                                      .type = "_NET_WM_WINDOW_TYPE_DESKTOP"});
    ASSERT_TRUE(test::waitUntil([&] { return desktop.isViewable(); }, test::kPeerBudgetMs));
    const QRect area(100, 100, 1000, 600);
    const DesktopStageFactory::Stage stage = shownStage(area);
    X11DesktopStageWindow& window = windowOf(stage);
    EXPECT_EQ(window.level(), u"below-windows"_qs);
    ASSERT_EQ(logged.value(0), u"desktop: stages below the other windows wm="_qs + windowManagerName());
    EXPECT_TRUE(test::windowShape(window.windowNumber(), XCB_SHAPE_SK_INPUT).isEmpty()) << "the input shape is empty";
    EXPECT_TRUE(test::waitUntil([&] { return window.quickWindow().geometry() == area; }, test::kPeerBudgetMs))
        << "the window manager moved the stage";

    const QPoint middle = area.center();
    xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(test::waitUntil([&] { return desktop.presses() == 1; }, test::kPeerBudgetMs))
        << "the click stayed on the stage";
    EXPECT_NE(QGuiApplication::focusWindow(), &window.quickWindow());
    EXPECT_FALSE(window.isOccluded());

    const auto id = xcb_window_t(window.windowNumber());
    const QList<std::uint32_t> states = test::windowAtoms(id, "_NET_WM_STATE");
    for (const char* state : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        EXPECT_TRUE(states.contains(x11Atom(qtX11Connection(), state, false))) << state;
    }
    EXPECT_EQ(test::windowAtoms(id, "_NET_WM_DESKTOP"), QList<std::uint32_t>{0xFFFFFFFF}) << "on every workspace";
}

TEST_P(StageBelowWindows, AnOrderedOutStageShowsNothingAndComesBackWhereItLay)
{
    const QRect area(100, 100, 1200, 400);
    DesktopStageFactory::Stage stage = shownStage(area);
    const QRect text = showLine(stage, area);
    ASSERT_FALSE(text.isEmpty());
    const auto id = std::uint32_t(stage.window->windowNumber());

    stage.window->orderOut();
    EXPECT_FALSE(windowOf(stage).isOrderedIn());
    EXPECT_TRUE(test::waitUntil([&] { return litPixels(text) == 0; }, test::kPeerBudgetMs))
        << "the lyrics still show";
    EXPECT_TRUE(test::isViewable(id)) << "mapped again, it would be stacked anew";

    stage.window->orderFrontRegardless();
    EXPECT_TRUE(test::waitUntil(
        [&] {
            clock.advance(50ms);
            return litPixels(text) > 400;
        },
        test::kPeerBudgetMs))
        << "the lyrics never showed again";
    EXPECT_FALSE(windowOf(stage).isOccluded());

    // Closed, it is gone from the screen.
    stage.window->close();
    EXPECT_TRUE(test::waitUntil([&] { return !test::isViewable(id); }, test::kPeerBudgetMs));
}

TEST_P(StageBelowWindows, MenusTooltipsAndALockerOverAShownStageStayOverItWhateverTheStageDoes)
{
    const QRect area(100, 100, 1200, 400);
    DesktopStageFactory::Stage stage = shownStage(area);
    ASSERT_EQ(stage.window->level(), u"below-windows"_qs);
    const QRect text = showLine(stage, area);
    ASSERT_FALSE(text.isEmpty());
    const int third = text.width() / 3;
    const QRect menuArea(text.left(), text.top() - 20, third, text.height() + 40);
    const QRect tooltipArea(text.left() + third, text.top() + 10, third, text.height() - 20);
    const QRect uncovered(text.left() + 2 * third + 8, text.top(), third - 8, text.height());

    // Another program's menu and tooltip come up over the lyrics.
    test::OtherClientWindow menu(display->name(), {.area = menuArea,
                                                   .rgb = 0x0000ff,
                                                   .overrideRedirect = true,
                                                   .type = "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"});
    test::OtherClientWindow tooltip(display->name(), {.area = tooltipArea,
                                                      .rgb = 0xff0000,
                                                      .overrideRedirect = true,
                                                      .type = "_NET_WM_WINDOW_TYPE_TOOLTIP"});
    ASSERT_TRUE(test::waitUntil([&] { return allOf(menuArea, 0x0000ff) && allOf(tooltipArea, 0xff0000); },
                                test::kPeerBudgetMs))
        << "the menu and the tooltip show";

    // What could bring a stage up: a stacking change, ordered out and in
    // again, a move.
    const auto stirStage = [&] {
        emit windows.changed();
        stage.window->orderOut();
        stage.window->orderFrontRegardless();
        stage.window->place(framed(area.translated(0, 1)), 1, false);
        stage.window->place(framed(area), 1, false);
        // Shown again, the line is drawn beside them.
        return test::waitUntil(
            [&] {
                clock.advance(50ms);
                return windowOf(stage).quickWindow().isExposed() && litPixels(uncovered) > 100;
            },
            test::kPeerBudgetMs);
    };
    ASSERT_TRUE(stirStage()) << "the stage never showed again";
    EXPECT_TRUE(allOf(menuArea, 0x0000ff)) << "the stage came over the menu";
    EXPECT_TRUE(allOf(tooltipArea, 0xff0000)) << "the stage came over the tooltip";

    // A screen locker over the whole screen.
    test::OtherClientWindow locker(display->name(), {.area = QRect(0, 0, 1440, 900),
                                                     .rgb = 0x202020,
                                                     .overrideRedirect = true});
    ASSERT_TRUE(test::waitUntil([&] { return allOf(text, 0x202020); }, test::kPeerBudgetMs)) << "the locker shows";
    emit windows.changed();
    stage.window->orderOut();
    stage.window->orderFrontRegardless();
    const auto id = std::uint32_t(stage.window->windowNumber());
    // Mapped again: whoever stacks it has done so.
    ASSERT_TRUE(test::waitUntil([&] { return test::isViewable(id); }, test::kPeerBudgetMs));
    EXPECT_FALSE(test::stackedAbove(id, locker.id())) << "the stage came over the locker";
    EXPECT_FALSE(test::stackedAbove(id, menu.id()));
    EXPECT_FALSE(test::stackedAbove(id, tooltip.id()));
    for (int i = 0; i < 20; ++i) {
        clock.advance(50ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(litPixels(area), 0) << "the lyrics show over the locker";
    EXPECT_TRUE(allOf(text, 0x202020));
}

TEST_F(StageWithCutOuts, AClickOnTheStageReachesTheWindowBelowAndTheStageNeverTakesTheFocus)
{
    test::PressTarget target(Qt::BypassWindowManagerHint);
    target.setGeometry(300, 300, 400, 200);
    target.show();
    ASSERT_TRUE(test::waitUntil([&] { return target.isExposed(); }, test::kPeerBudgetMs));
    const DesktopStageFactory::Stage stage = shownStage(QRect(100, 100, 1000, 600));
    X11DesktopStageWindow& window = windowOf(stage);
    ASSERT_FALSE(X11StageRequests::coveredBySomeoneElse(qtX11Connection(), std::uint32_t(window.windowNumber()), {}))
        << "the stage lies over the target";
    EXPECT_TRUE(test::windowShape(window.windowNumber(), XCB_SHAPE_SK_INPUT).isEmpty()) << "the input shape is empty";

    const QPoint middle = target.geometry().center();
    xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(test::waitUntil([&] { return target.presses == 1; }, test::kPeerBudgetMs));
    EXPECT_NE(QGuiApplication::focusWindow(), &window.quickWindow());
    EXPECT_EQ(window.level(), u"above-all"_qs);
    EXPECT_EQ(logged.value(0), u"desktop: stages above every window, cut around the listed ones (the window manager "
                                "keeps none below) wm=none"_qs);
    EXPECT_FALSE(window.isOccluded());
}

TEST_F(StageWithCutOuts, TheWindowsOverTheStageAreCutOutOfItUntilTheCutOutsAreCleared)
{
    // Under xcompmgr, which draws a window's new shape only once the window
    // moves: the stage's step aside and back makes it show.
    const QRect area(100, 100, 1200, 400);
    DesktopStageFactory::Stage stage = shownStage(area);
    const QRect text = showLine(stage, area);
    ASSERT_FALSE(text.isEmpty());
    const QRect left(text.left(), text.top(), text.width() / 2, text.height());
    const QRect right(text.left() + text.width() / 2, text.top(), text.width() - text.width() / 2, text.height());

    // A blue window over the right half of the text, below the stage.
    test::ChildProcess logo;
    logo.prepare(SIGTERM).setProcessEnvironment(display->environment());
    ASSERT_EQ(logo.start(QStringLiteral("xlogo"),
                         {QStringLiteral("-bg"), QStringLiteral("blue"), QStringLiteral("-fg"), QStringLiteral("blue"),
                          QStringLiteral("-geometry"),
                          QStringLiteral("%1x%2+%3+%4")
                              .arg(right.width() + 40)
                              .arg(right.height() + 200)
                              .arg(right.left())
                              .arg(right.top() - 100)}),
              QString());
    const QString id = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--class"), QStringLiteral("xlogo")})
                           .split(u'\n', Qt::SkipEmptyParts)
                           .value(0);
    ASSERT_FALSE(id.isEmpty());
    // The window manager places a new window where it sees fit, in its own
    // time: move it where it was asked to be until its frame lies there.
    QRect logoArea;
    const auto readLogoArea = [&] {
        xdotool({QStringLiteral("windowmove"), id, QString::number(right.left()), QString::number(right.top() - 100)});
        logoArea = {};
        for (const QString& line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id})
                                       .split(u'\n', Qt::SkipEmptyParts)) {
            const int value = line.section(u'=', 1).toInt();
            if (line.startsWith(u"X="_qs)) {
                logoArea.moveLeft(value);
            } else if (line.startsWith(u"Y="_qs)) {
                logoArea.moveTop(value);
            } else if (line.startsWith(u"WIDTH="_qs)) {
                logoArea.setWidth(value);
            } else if (line.startsWith(u"HEIGHT="_qs)) {
                logoArea.setHeight(value);
            }
        }
        return logoArea.contains(right.adjusted(8, 0, 0, 0));
    };
    ASSERT_TRUE(test::waitUntil(readLogoArea, test::kPeerBudgetMs, 50))
        << "the window manager put xlogo elsewhere: " << logoArea.x() << "," << logoArea.y() << " " << logoArea.width()
        << "x" << logoArea.height() << " for " << right.x() << "," << right.y() << " " << right.width() << "x" << right.height();
    // The window manager may have stacked the new window over the stage.
    stage.window->orderFrontRegardless();
    const QRect covered = right.adjusted(8, 0, 0, 0);
    ASSERT_TRUE(test::waitUntil([&] { return litPixels(covered) > 200; }, test::kPeerBudgetMs))
        << "the uncut stage lies over xlogo";

    stage.window->setCutOuts({framed(logoArea)});
    EXPECT_TRUE(test::waitUntil([&] { return litPixels(covered) == 0; }, test::kPeerBudgetMs))
        << "xlogo shows where it covers the desktop";
    EXPECT_GT(litPixels(left), 200) << "the line still shows over the desktop";

    stage.window->setCutOuts({});
    EXPECT_TRUE(test::waitUntil([&] { return litPixels(covered) > 200; }, test::kPeerBudgetMs))
        << "the cut-out is gone";
}

TEST_F(StageWithCutOuts, TheCutOutsStayWithTheOtherWindowsWhileTheStageGlides)
{
    const QRect area(100, 100, 600, 300);
    DesktopStageFactory::Stage stage = shownStage(area);
    X11DesktopStageWindow& window = windowOf(stage);
    // Another window's frame over the stage's top-left corner.
    stage.window->setCutOuts({framed(QRect(0, 0, 200, 150))});
    EXPECT_EQ(test::windowShape(window.windowNumber(), XCB_SHAPE_SK_BOUNDING),
              QRegion(0, 0, 600, 300) - QRegion(0, 0, 100, 50));

    const FrameRect to = framed(area.translated(50, 20));
    stage.window->place(to, 1, true);
    EXPECT_EQ(stage.window->frame(), to);
    clock.advance(16ms);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const QPoint at = window.quickWindow().geometry().topLeft();
            return at.x() > 100 && at.x() < 150 && at.y() > 100 && at.y() < 120;
        },
        test::kPeerBudgetMs))
        << "a glide passes between its ends";
    for (int i = 0; i < 40; ++i) {
        clock.advance(16ms);
    }
    EXPECT_TRUE(test::waitUntil([&] { return window.quickWindow().geometry() == QRect(150, 120, 600, 300); },
                                test::kPeerBudgetMs));
    EXPECT_EQ(test::windowShape(window.windowNumber(), XCB_SHAPE_SK_BOUNDING),
              QRegion(0, 0, 600, 300) - QRegion(0, 0, 50, 30));
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the glide has ended";

    // A new size is taken at once, and the drawing fills it.
    stage.window->place(framed(QRect(0, 0, 800, 400)), 1, true);
    EXPECT_TRUE(test::waitUntil([&] { return window.quickWindow().geometry() == QRect(0, 0, 800, 400); },
                                test::kPeerBudgetMs));
    const QList<QQuickItem*> drawn = window.quickWindow().contentItem()->childItems();
    ASSERT_EQ(drawn.size(), 1);
    EXPECT_EQ(drawn.first()->size(), QSizeF(800, 400));
}

TEST_F(StageWithCutOuts, AStageAnotherWindowCameOverIsRaisedWhenTheStackingChanges)
{
    const DesktopStageFactory::Stage stage = shownStage(QRect(100, 100, 600, 300));
    const auto id = std::uint32_t(stage.window->windowNumber());
    xcb_connection_t* connection = qtX11Connection();
    // What a window manager does to an unmanaged window when it raises one
    // of its own.
    const uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_flush(connection);
    ASSERT_TRUE(test::waitUntil([&] { return X11StageRequests::coveredBySomeoneElse(connection, id, {}); },
                                test::kPeerBudgetMs));
    emit windows.changed();
    EXPECT_TRUE(test::waitUntil([&] { return !X11StageRequests::coveredBySomeoneElse(connection, id, {}); },
                                test::kPeerBudgetMs));

    // An ordered-out stage stays where it is.
    stage.window->orderOut();
    xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_flush(connection);
    ASSERT_TRUE(test::waitUntil([&] { return X11StageRequests::coveredBySomeoneElse(connection, id, {}); },
                                test::kPeerBudgetMs));
    emit windows.changed();
    QCoreApplication::processEvents();
    EXPECT_TRUE(X11StageRequests::coveredBySomeoneElse(connection, id, {}));
}

TEST_F(StageWithCutOuts, WithoutACompositorNoStageCanBeMade)
{
    display->stopCompositor();
    EXPECT_FALSE(factory.isAvailable());
    EXPECT_TRUE(factory.unavailableReason().contains(u"compositor"_qs)) << factory.unavailableReason().toStdString();
    ASSERT_EQ(display->startCompositor(), QString());
    EXPECT_TRUE(factory.isAvailable());
}

} // namespace
} // namespace larkspin
