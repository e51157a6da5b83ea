// The desktop-lyrics stage on a real X server (Xvfb) with a window manager
// (openbox) and a compositor (xcompmgr): clicks pass through it, it shows
// only where the desktop would, and without a compositor none is made.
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
        ASSERT_EQ(display->startWindowManager(), QString());
        ASSERT_EQ(display->startCompositor(), QString());
        ASSERT_TRUE(factory.isAvailable()) << factory.unavailableReason().toStdString();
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

    QString xdotool(const QStringList& arguments) { return display->xdotool(arguments); }

    test::VirtualDisplay* display = nullptr;
    ManualClock clock;
    DisplayServerScreens screens;
    StackingChanges windows;
    X11DesktopStageFactory factory{clock, screens, windows};
};

TEST_F(StageOnScreen, AClickOnTheStageReachesTheWindowBelowAndTheStageNeverTakesTheFocus)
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
    EXPECT_FALSE(window.isOccluded());
}

TEST_F(StageOnScreen, TheWindowsOverTheStageAreCutOutOfItUntilTheCutOutsAreCleared)
{
    // Under xcompmgr, which draws a window's new shape only once the window
    // moves: the stage's step aside and back makes it show.
    // A line of warm white text on the desktop.
    const QRect area(100, 100, 1200, 400);
    DesktopStageFactory::Stage stage = shownStage(area);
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
    ASSERT_TRUE(test::waitUntil([&] { return stage.renderer->textBounds().has_value(); }, test::kPeerBudgetMs));
    const auto bounds = stage.renderer->textBounds();
    ASSERT_TRUE(bounds);
    const QRect text = bounds->toAlignedRect().translated(area.topLeft());
    const QRect left(text.left(), text.top(), text.width() / 2, text.height());
    const QRect right(text.left() + text.width() / 2, text.top(), text.width() - text.width() / 2, text.height());

    const auto litPixels = [this](const QRect& where) {
        const QByteArray pixels = display->grab(where);
        int lit = 0;
        // 32 bits a pixel, blue first.
        for (qsizetype i = 0; i + 3 < pixels.size(); i += 4) {
            const auto b = quint8(pixels[i]), g = quint8(pixels[i + 1]), r = quint8(pixels[i + 2]);
            lit += r > 180 && g > 160 && b > 140 ? 1 : 0;
        }
        return lit;
    };
    // The stage's time moves on while frames come, as it would on its own,
    // until its entrance is over: every later frame then draws it alike.
    std::chrono::milliseconds entered{0};
    ASSERT_TRUE(test::waitUntil(
        [&] {
            clock.advance(50ms);
            entered += 50ms;
            return entered >= 1s && litPixels(left) > 200 && litPixels(right) > 200;
        },
        test::kPeerBudgetMs))
        << "the line shows on the desktop";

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

TEST_F(StageOnScreen, TheCutOutsStayWithTheOtherWindowsWhileTheStageGlides)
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

TEST_F(StageOnScreen, AStageAnotherWindowCameOverIsRaisedWhenTheStackingChanges)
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

TEST_F(StageOnScreen, WithoutACompositorNoStageCanBeMade)
{
    display->stopCompositor();
    EXPECT_FALSE(factory.isAvailable());
    EXPECT_TRUE(factory.unavailableReason().contains(u"compositor"_qs)) << factory.unavailableReason().toStdString();
    ASSERT_EQ(display->startCompositor(), QString());
    EXPECT_TRUE(factory.isAvailable());
}

} // namespace
} // namespace larkspin
