// The notch window and its full-screen watcher on a real X server (Xvfb)
// with a window manager (openbox) and a tray panel (trayer) that keeps a
// strip at the screen's top.
#include "ui/notch/NotchFullScreenWatcher.h"
#include "ui/notch/NotchPlayerController.h"
#include "ui/notch/NotchScreen.h"
#include "ui/notch/NotchWindowPolicy.h"
#include "ui/notch/X11NotchWindow.h"
#include "ui/notch/X11NotchWindowFactory.h"

#include "core/async/ManualClock.h"
#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/XcbScreenWindows.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeNotchParts.h"
#include "tests/support/FakeScreenWindows.h"
#include "tests/support/PressTarget.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/X11TestRequests.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// A 300 × 60 window with a black 200 × 40 pill at its top centre, square at
// the top and rounded by 12 at the bottom; a press on the pill renames the
// model.
constexpr char kPillView[] = R"(import QtQuick
Item {
    required property QtObject model
    Rectangle {
        objectName: "notchPill"
        property real shownTopRadius: 0
        property real shownCornerRadius: 12
        x: 50; y: 0; width: 200; height: 40
        color: "black"
        MouseArea { anchors.fill: parent; onPressed: model.objectName = "pressed" }
    }
})";
const QRectF kPill(50, 0, 200, 40);

class NotchOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
        display = test::displayOfThisRun();
        ASSERT_NE(display, nullptr);
        // The tray first: it tells it is up by its panel under the root,
        // which the window manager would frame.
        ASSERT_EQ(display->startTray(test::VirtualDisplay::TraySpace::reserved), QString());
        ASSERT_EQ(display->startWindowManager(), QString());
        ASSERT_TRUE(test::waitUntil(
            [] {
                const QScreen* screen = QGuiApplication::primaryScreen();
                return screen->availableGeometry().top() * screen->devicePixelRatio() == 24;
            },
            test::kPeerBudgetMs))
            << "the tray's strut never came off the work area";
        QFile file(folder.filePath(QStringLiteral("PillView.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kPillView);
        file.close();
        factory = std::make_unique<X11NotchWindowFactory>(engine, clock, QUrl::fromLocalFile(file.fileName()),
                                                          [](const QString&, const QString&) {});
        ASSERT_TRUE(factory->available());
    }

    void TearDown() override { display->stopWindowManager(); }

    // The notch screen as the app picks it from Qt's screens.
    static std::optional<NotchScreen> currentNotchScreen() { return notchScreen(desktopNotchScreens()); }

    // A notch window under the panel at the screen's top centre, shown.
    std::unique_ptr<NotchWindow> shownNotch()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRectF frame(screen.x() + screen.width() / 2 - 150, available.top(), 300, 60);
        std::unique_ptr<NotchWindow> notch = factory->make(&model, frame);
        EXPECT_NE(notch, nullptr);
        if (!notch) {
            return notch;
        }
        notch->setInputRegion(kPill);
        notch->orderFront();
        EXPECT_TRUE(test::waitUntil([&] { return quick(*notch).isExposed(); }, test::kPeerBudgetMs));
        return notch;
    }

    static QQuickWindow& quick(NotchWindow& notch) { return static_cast<X11NotchWindow&>(notch).quickWindow(); }
    static xcb_window_t idOf(NotchWindow& notch) { return xcb_window_t(quick(notch).winId()); }

    // Where the server has the window, in root coordinates.
    static QRect onServer(xcb_window_t window)
    {
        xcb_connection_t* connection = qtX11Connection();
        const XcbReply<xcb_get_geometry_reply_t> size(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, x11RootWindow(connection), 0, 0), nullptr));
        if (!size || !origin) {
            return {};
        }
        return QRect(origin->dst_x, origin->dst_y, size->width, size->height);
    }

    static bool viewable(xcb_window_t window)
    {
        xcb_connection_t* connection = qtX11Connection();
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    static QList<xcb_atom_t> statesOf(xcb_window_t window)
    {
        xcb_connection_t* connection = qtX11Connection();
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, x11Atom(connection, "_NET_WM_STATE", false), XCB_ATOM_ATOM, 0, 32),
            nullptr));
        QList<xcb_atom_t> states;
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            states = QList<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
        }
        return states;
    }

    QString xdotool(const QStringList& arguments) { return display->xdotool(arguments); }

    void click(QPoint at)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    // The target shown where it was asked to be and made the active window.
    void showTarget(test::PressTarget& target, const QRect& where)
    {
        target.setGeometry(where);
        target.show();
        ASSERT_TRUE(test::waitUntil([&] { return target.isExposed(); }, test::kPeerBudgetMs));
        ASSERT_TRUE(test::waitUntil([&] { return onServer(xcb_window_t(target.winId())) == where; },
                                    test::kPeerBudgetMs, 20))
            << "the window manager put the target elsewhere";
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target.winId())});
    }

    // Another process's window (xlogo's) at `geometry`, saying whose it is,
    // made the active window; none when it did not show.
    xcb_window_t startAnotherApp(test::ChildProcess& app, const QString& geometry)
    {
        app.prepare(SIGTERM).setProcessEnvironment(display->environment());
        const QString failed = app.start(QStringLiteral("xlogo"), {QStringLiteral("-geometry"), geometry});
        EXPECT_EQ(failed, QString());
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                       QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                       QStringLiteral("xlogo")})
                                  .split(u'\n', Qt::SkipEmptyParts)
                                  .value(0);
        EXPECT_FALSE(found.isEmpty()) << "xlogo's window never showed";
        if (!failed.isEmpty() || found.isEmpty()) {
            return XCB_NONE;
        }
        const auto window = xcb_window_t(found.toUInt());
        // xlogo does not say whose it is, as toolkits' windows do: say it for it.
        xcb_connection_t* connection = qtX11Connection();
        const auto pid = std::uint32_t(app->processId());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, x11Atom(connection, "_NET_WM_PID", false),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), found});
        return window;
    }

    test::VirtualDisplay* display = nullptr;
    ManualClock clock;
    QQmlEngine engine;
    QTemporaryDir folder;
    std::unique_ptr<X11NotchWindowFactory> factory;
    QObject model;
};

TEST_F(NotchOnScreen, hangsUnderThePanelOnEveryWorkspaceAboveTheActiveWindowWithoutTakingTheFocus)
{
    test::PressTarget target;
    showTarget(target, QRect(420, 24, 600, 300));
    const std::unique_ptr<NotchWindow> notch = shownNotch();
    ASSERT_NE(notch, nullptr);
    const xcb_window_t id = idOf(*notch);
    // Centred under the 24-pixel strip, exactly where it was put.
    EXPECT_TRUE(test::waitUntil([&] { return onServer(id) == QRect(570, 24, 300, 60); }, test::kPeerBudgetMs, 20))
        << "the notch is at " << onServer(id).x() << "," << onServer(id).y();
    ASSERT_TRUE(test::waitUntil([&] { return viewable(id); }, test::kPeerBudgetMs));

    // The active window comes up, and stays below the notch.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target.winId())});
    XcbScreenWindows windows;
    QList<ScreenWindow> listed;
    const auto indexOf = [&](quint64 window) {
        return std::ranges::find(listed, window, &ScreenWindow::id) - listed.begin();
    };
    ASSERT_TRUE(test::waitUntil(
        [&] {
            listed = windows.list().value_or(QList<ScreenWindow>{});
            return indexOf(target.winId()) < listed.size() && listed[indexOf(target.winId())].active;
        },
        test::kPeerBudgetMs, 20));
    ASSERT_LT(indexOf(id), listed.size());
    EXPECT_GT(indexOf(id), indexOf(target.winId())) << "the notch lies below the active window";
    EXPECT_FALSE(listed[indexOf(id)].active);
    EXPECT_EQ(listed[indexOf(id)].workspace, -1);
    EXPECT_NE(QGuiApplication::focusWindow(), &quick(*notch));
    EXPECT_EQ(listed[indexOf(id)].frame, QRect(570, 24, 300, 60)) << "no frame around the notch";

    // Out of task bars and pagers.
    xcb_connection_t* connection = qtX11Connection();
    const QList<xcb_atom_t> states = statesOf(id);
    EXPECT_TRUE(states.contains(x11Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR", false)));
    EXPECT_TRUE(states.contains(x11Atom(connection, "_NET_WM_STATE_SKIP_PAGER", false)));

    // On the next workspace the target is gone, the notch is there.
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("1")});
    ASSERT_TRUE(test::waitUntil([&] { return !viewable(xcb_window_t(target.winId())); }, test::kPeerBudgetMs));
    EXPECT_TRUE(viewable(id));
    EXPECT_EQ(onServer(id), QRect(570, 24, 300, 60));
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("0")});
}

TEST_F(NotchOnScreen, aClickBesideThePillReachesTheWindowBelowAndOneOnThePillDoesNot)
{
    test::PressTarget target;
    showTarget(target, QRect(420, 24, 600, 300));
    const std::unique_ptr<NotchWindow> notch = shownNotch();
    ASSERT_NE(notch, nullptr);
    const xcb_window_t id = idOf(*notch);
    ASSERT_TRUE(test::waitUntil([&] { return onServer(id) == QRect(570, 24, 300, 60); }, test::kPeerBudgetMs, 20));
    const QRegion pill = NotchWindowPolicy::pillShape(kPill, 0, 12, 1);
    EXPECT_EQ(test::windowShape(id, XCB_SHAPE_SK_INPUT), pill);
    EXPECT_EQ(test::windowShape(id, XCB_SHAPE_SK_BOUNDING), pill);

    // The margin beside the pill, and below it.
    click(QPoint(570 + 20, 24 + 30));
    EXPECT_TRUE(test::waitUntil([&] { return target.presses == 1; }, test::kPeerBudgetMs));
    click(QPoint(570 + 150, 24 + 50));
    EXPECT_TRUE(test::waitUntil([&] { return target.presses == 2; }, test::kPeerBudgetMs));

    click(QPoint(570 + 150, 24 + 20));
    EXPECT_TRUE(test::waitUntil([&] { return model.objectName() == u"pressed"_qs; }, test::kPeerBudgetMs));
    EXPECT_EQ(target.presses, 2);

    // Under a compositor too only the pill shows: the window manager's frame
    // around the window would show black through its transparent parts. An
    // input region wider than the pill takes clicks on the pill alone.
    ASSERT_EQ(display->startCompositor(), QString());
    notch->setInputRegion(QRectF(40, 0, 220, 44));
    EXPECT_EQ(test::windowShape(id, XCB_SHAPE_SK_INPUT), pill);
    EXPECT_EQ(test::windowShape(id, XCB_SHAPE_SK_BOUNDING), pill);
    click(QPoint(570 + 45, 24 + 20));
    EXPECT_TRUE(test::waitUntil([&] { return target.presses == 3; }, test::kPeerBudgetMs));
    // What lies beside and below the pill shows the target; the pill itself
    // and its square top corner are black.
    const auto pixel = [&](QPoint at) {
        const QByteArray bytes = display->grab(QRect(at, QSize(1, 1)));
        return bytes.size() >= 3 ? QColor(quint8(bytes[2]), quint8(bytes[1]), quint8(bytes[0])) : QColor();
    };
    const QColor green = QColor(Qt::darkGreen);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(QPoint(570 + 20, 24 + 30)) == green; }, test::kPeerBudgetMs));
    EXPECT_EQ(pixel(QPoint(570 + 150, 24 + 50)), green);
    EXPECT_EQ(pixel(QPoint(570 + 51, 24 + 39)), green);
    EXPECT_EQ(pixel(QPoint(570 + 150, 24 + 20)), QColor(Qt::black));
    EXPECT_EQ(pixel(QPoint(570 + 50, 24)), QColor(Qt::black));
    display->stopCompositor();
}

// The seasonal decorations' window lies over the pill and what is around it:
// every click goes through it to the window below, also where it draws.
TEST_F(NotchOnScreen, aSeeThroughLayerTakesNoClickAnywhere)
{
    test::PressTarget target;
    showTarget(target, QRect(420, 24, 600, 300));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { color: \"#80ff0000\" }", QUrl());
    std::unique_ptr<QQuickItem> layer(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(layer, nullptr);
    const QRect frame(520, 24, 400, 120);
    X11NotchWindow window(clock, QRectF(frame), X11NotchWindow::Shape::seeThrough);
    window.host(layer.release());
    window.setInputRegion(QRectF());
    window.orderFront();
    ASSERT_TRUE(test::waitUntil([&] { return window.quickWindow().isExposed(); }, test::kPeerBudgetMs));
    const auto id = xcb_window_t(window.quickWindow().winId());
    ASSERT_TRUE(test::waitUntil([&] { return onServer(id) == frame; }, test::kPeerBudgetMs, 20));
    int presses = 0;
    for (const QPoint at : {QPoint(530, 34), QPoint(720, 60), QPoint(910, 134)}) {
        click(at);
        ++presses;
        EXPECT_TRUE(test::waitUntil([&] { return target.presses == presses; }, test::kPeerBudgetMs))
            << "the click at " << at.x() << "," << at.y() << " stayed in the layer";
    }
}

TEST_F(NotchOnScreen, aFrameChangeEasesOnTheClockAndANewOneTakesOver)
{
    const std::unique_ptr<NotchWindow> notch = shownNotch();
    ASSERT_NE(notch, nullptr);
    const xcb_window_t id = idOf(*notch);
    ASSERT_TRUE(test::waitUntil([&] { return onServer(id) == QRect(570, 24, 300, 60); }, test::kPeerBudgetMs, 20));

    notch->setFrame(QRectF(520, 24, 400, 60), true);
    EXPECT_EQ(notch->frame(), QRectF(520, 24, 400, 60));
    clock.advance(48ms);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const QRect at = onServer(id);
            return at.width() > 300 && at.width() < 400 && at.x() > 520 && at.x() < 570;
        },
        test::kPeerBudgetMs))
        << "a change passes between its ends";

    // Half-way a new frame starts from where the window stands.
    notch->setFrame(QRectF(470, 24, 500, 60), true);
    for (int i = 0; i < 20; ++i) {
        clock.advance(16ms);
    }
    EXPECT_TRUE(test::waitUntil([&] { return onServer(id) == QRect(470, 24, 500, 60); }, test::kPeerBudgetMs));
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the change has ended";

    notch->setFrame(QRectF(570, 24, 300, 60), false);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_TRUE(test::waitUntil([&] { return onServer(id) == QRect(570, 24, 300, 60); }, test::kPeerBudgetMs));
}

TEST_F(NotchOnScreen, theWatcherHidesTheNotchWhileAnotherAppIsFullScreenAndActive)
{
    XcbScreenWindows windows;
    QStringList logs;
    NotchFullScreenWatcher watcher({clock, &windows, QCoreApplication::applicationPid(), nullptr, {}, {},
                                    [&](const QString& message) { logs << message; }});
    watcher.screen = [] { return currentNotchScreen(); };
    watcher.start();
    // Our own window at full size never counts.
    test::PressTarget own;
    showTarget(own, QRect(0, 24, 1440, 876));
    own.showFullScreen();
    ASSERT_TRUE(test::waitUntil([&] { return onServer(xcb_window_t(own.winId())) == QRect(0, 0, 1440, 900); },
                                test::kPeerBudgetMs));
    // Nothing of ours is announced as the others' changes: look now.
    watcher.refresh();
    EXPECT_FALSE(watcher.hidesNotch());
    own.close();

    test::ChildProcess logo;
    const xcb_window_t logoWindow = startAnotherApp(logo, QStringLiteral("200x150+100+120"));
    ASSERT_NE(logoWindow, xcb_window_t(XCB_NONE));
    test::askFullScreen(logoWindow);

    EXPECT_TRUE(test::waitUntil([&] { return watcher.hidesNotch(); }, test::kPeerBudgetMs, 20));
    EXPECT_EQ(watcher.kind(), NotchFullScreenWatcher::Kind::presentation);
    EXPECT_TRUE(logs.contains(u"notch: full screen=presentation hidden=true"_qs)) << logs.join(u'\n').toStdString();

    logo.stop();
    EXPECT_TRUE(test::waitUntil([&] { return !watcher.hidesNotch(); }, test::kPeerBudgetMs, 20));
    EXPECT_EQ(watcher.kind(), NotchFullScreenWatcher::Kind::none);
    EXPECT_EQ(logs.last(), u"notch: full screen=none hidden=false"_qs);
}

// The real window list, counting how often it is read.
class CountedScreenWindows final : public ScreenWindows {
public:
    CountedScreenWindows()
    {
        connect(&listed_, &ScreenWindows::changed, this, &ScreenWindows::changed);
        connect(&listed_, &ScreenWindows::othersChanged, this, &ScreenWindows::othersChanged);
        connect(&listed_, &ScreenWindows::currentWorkspaceChanged, this, &ScreenWindows::currentWorkspaceChanged);
    }
    std::optional<QList<ScreenWindow>> list() const override
    {
        ++reads;
        return listed_.list();
    }

    // Read on the main thread only, as the notch's watcher reads.
    mutable int reads = 0;

private:
    XcbScreenWindows listed_;
};

// The notch's controller over the real window, the real window list and
// Qt's screens, with a pill that only takes its inputs. Under QT_SCALE_FACTOR
// the screens are that much smaller in points than the server's pixels.
class NotchControllerOnScreen : public NotchOnScreen {
protected:
    void SetUp() override
    {
        NotchOnScreen::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        if (const QByteArray asked = qgetenv("QT_SCALE_FACTOR"); !asked.isEmpty()) {
            ASSERT_EQ(ratio, asked.toDouble());
        }
        NotchPlayerController::Services services{
            .clock = clock,
            .windows = *factory,
            .widths = NotchTextWidths::shared(),
            .makeView =
                [this] {
                    auto made = std::make_unique<test::FakeNotchPill>();
                    made->model = &model;
                    pill = made.get();
                    return made;
                },
            .screens = desktopNotchScreens,
            .displayState = [] { return PlayerState{}; },
            .reduceMotion = [] { return false; },
            .fullScreen = std::make_unique<NotchFullScreenWatcher>(NotchFullScreenWatcher::Services{
                .clock = clock,
                .windows = &windows,
                .ownPID = QCoreApplication::applicationPid(),
                .log = [this](const QString& message) { logs << message; },
            }),
            .log = [this](const QString& message) { logs << message; },
        };
        controller = std::make_unique<NotchPlayerController>(std::move(services));
    }

    void TearDown() override
    {
        controller.reset();
        NotchOnScreen::TearDown();
    }

    // The notch's window id while it shows, once the server has it mapped
    // where the controller put it; none while it is away.
    xcb_window_t shownOnServer() const
    {
        if (!controller->isShown()) {
            return XCB_NONE;
        }
        const xcb_window_t id = idOf(*controller->window());
        const QRectF frame = controller->window()->frame();
        const QRect pixels = QRectF(frame.topLeft() * ratio, frame.size() * ratio).toRect();
        return viewable(id) && onServer(id) == pixels ? id : XCB_NONE;
    }

    double ratio = 1;
    CountedScreenWindows windows;
    QStringList logs;
    test::FakeNotchPill* pill = nullptr;
    std::unique_ptr<NotchPlayerController> controller;
};

TEST_F(NotchControllerOnScreen, theNotchGoesWhileAnotherAppIsFullScreenAndComesBackOnceItLeaves)
{
    controller->setVisible(true);
    xcb_window_t notch = XCB_NONE;
    ASSERT_TRUE(test::waitUntil([&] { return (notch = shownOnServer()) != XCB_NONE; }, test::kPeerBudgetMs));

    test::ChildProcess logo;
    const xcb_window_t logoWindow = startAnotherApp(logo, QStringLiteral("200x150+100+120"));
    ASSERT_NE(logoWindow, xcb_window_t(XCB_NONE));
    test::askFullScreen(logoWindow);
    // The others' changes alone bring it about: no re-check has run.
    EXPECT_TRUE(test::waitUntil([&] { return !controller->isShown(); }, test::kPeerBudgetMs));
    EXPECT_TRUE(test::waitUntil([&] { return !viewable(notch); }, test::kPeerBudgetMs)) << "the notch's window stays";
    EXPECT_EQ(logs.count(u"notch: hidden for a full-screen app"_qs), 1) << logs.join(u'\n').toStdString();

    test::askFullScreen(logoWindow, false);
    EXPECT_TRUE(test::waitUntil([&] { return shownOnServer() != XCB_NONE; }, test::kPeerBudgetMs));
    clock.advance(3s);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(logs.count(u"notch: back after full screen"_qs), 1) << logs.join(u'\n').toStdString();
}

TEST_F(NotchControllerOnScreen, theNotchsOwnMovesAndResizesNeverReadTheListAgain)
{
    controller->setVisible(true);
    ASSERT_TRUE(test::waitUntil([&] { return shownOnServer() != XCB_NONE; }, test::kPeerBudgetMs));
    // The window manager that just started may still be telling of the
    // tray's panel and the work area, which rightly look again: until it
    // has been quiet for a while.
    const QDeadlineTimer settling(test::kPeerBudgetMs);
    for (int before = windows.reads; test::waitUntil([&] { return windows.reads > before; }, 300);
         before = windows.reads) {
        ASSERT_FALSE(settling.hasExpired()) << "the list is read again and again";
    }
    int changes = 0;
    QObject scope;
    QObject::connect(&windows, &ScreenWindows::changed, &scope, [&] { ++changes; });
    const int reads = windows.reads;

    // The pill opens (the window grows at once) and closes (it shrinks 0.42 s later).
    const QRectF collapsed = controller->window()->frame();
    pill->go(NotchState::expanded);
    ASSERT_NE(controller->window()->frame(), collapsed);
    ASSERT_TRUE(test::waitUntil([&] { return shownOnServer() != XCB_NONE && changes > 0; }, test::kPeerBudgetMs));
    changes = 0;
    pill->go(NotchState::collapsed);
    clock.advance(NotchPlayerController::shrinkDelay);
    ASSERT_EQ(controller->window()->frame(), collapsed);
    ASSERT_TRUE(test::waitUntil([&] { return shownOnServer() != XCB_NONE && changes > 0; }, test::kPeerBudgetMs));

    // Each change was announced; a look would follow on the next turn.
    EXPECT_FALSE(test::waitUntil([&] { return windows.reads > reads; }, 300));
    EXPECT_EQ(windows.reads, reads);
}

// The same at other scales, each in a run of its own: Qt reads the scale
// once, when the application starts. At twice the scale the server's pixels
// are half as many points each way, at half the scale twice as many.
TEST(NotchControllerAtOtherScales, doesWhatItDoesAtOne)
{
    for (const QString& scale : {QStringLiteral("2"), QStringLiteral("0.5")}) {
        SCOPED_TRACE(scale.toStdString());
        test::ChildProcess run;
        QProcess& process = run.prepare(SIGTERM);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        ASSERT_EQ(run.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--gtest_filter=NotchControllerOnScreen.*")}),
                  QString());
        ASSERT_TRUE(process.waitForFinished(3 * test::kPeerBudgetMs)) << run.report().toStdString();
        const QString output = QString::fromUtf8(process.readAll());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << output.toStdString();
    }
}

// Without the tray and the window manager: the test starts them when it
// needs the work area to change.
class NotchWatcherOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
        display = test::displayOfThisRun();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override { display->stopWindowManager(); }

    test::VirtualDisplay* display = nullptr;
    ManualClock clock;
};

TEST_F(NotchWatcherOnScreen, aChangeOfTheScreensWorkAreaLooksAgainAndThenAfterPointEightAndThreeSeconds)
{
    test::FakeScreenWindows windows;
    NotchFullScreenWatcher watcher({clock, &windows, QCoreApplication::applicationPid(), nullptr, {}, {}, {}});
    watcher.screen = [] { return std::optional<NotchScreen>({QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}); };
    watcher.start();
    ASSERT_EQ(windows.calls(), 1);
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().top(), 0);

    // The window manager takes the tray's strip off the work area.
    ASSERT_EQ(display->startTray(test::VirtualDisplay::TraySpace::reserved), QString());
    ASSERT_EQ(display->startWindowManager(), QString());
    ASSERT_TRUE(test::waitUntil(
        [] { return QGuiApplication::primaryScreen()->availableGeometry().top() == 24; }, test::kPeerBudgetMs));
    ASSERT_TRUE(test::waitUntil([&] { return windows.calls() >= 2; }, test::kPeerBudgetMs));
    // However many turns the change took, the re-checks follow the last.
    const int looked = windows.calls();
    clock.advance(800ms);
    EXPECT_EQ(windows.calls(), looked + 1);
    clock.advance(2200ms);
    EXPECT_EQ(windows.calls(), looked + 2);
}

} // namespace
} // namespace larkspin
