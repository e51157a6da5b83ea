// The player panel's window on a real Wayland compositor (sway, headless),
// hanging from a tray in the desktop's bar: at the bar's edge and at the
// tray's end of it, just off the bar, whichever edge the bar lies along.

#include "tests/support/ChildProcess.h"
#include "tests/support/HeadlessSway.h"
#include "tests/support/RealTimeWait.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::ChildProcess;
using test::HeadlessSway;

const QColor kPanel(0xe0, 0x40, 0x90);
const QColor kBackground = HeadlessSway::background();
const QColor kBar = HeadlessSway::barColour();

constexpr int kBarHeight = HeadlessSway::barHeight;
// Off the bar, and off the output's other edges.
constexpr int kGap = 6;
constexpr int kInset = 8;
const QSize kSize(260, 340);
constexpr int kW = HeadlessSway::width;
constexpr int kH = HeadlessSway::height;

QString hex(const QColor& colour)
{
    return colour.name().mid(1);
}

struct Case {
    const char* name;
    HeadlessSway::BarEdge bar;
    QPoint tray;
    // The frame the panel is given: as the app plans it from a screen whose
    // bar Qt cannot see (centred under the click, kept inside the output).
    QRect planned;
    // Where it must show.
    QRect shown;
};

class WaylandPanelTest : public ::testing::TestWithParam<Case> {};

bool shows(const HeadlessSway& sway, const QRect& at)
{
    const QImage shot = sway.screenshot();
    for (const QPoint p : {at.topLeft() + QPoint(2, 2), at.topRight() + QPoint(-2, 2),
                           at.bottomLeft() + QPoint(2, -2), at.bottomRight() - QPoint(2, 2)}) {
        if (!HeadlessSway::near(shot.pixelColor(p), kPanel)) {
            return false;
        }
    }
    return true;
}

TEST_P(WaylandPanelTest, HangsAtTheTraysEdgeAndCornerAcrossShows)
{
    const Case& c = GetParam();
    HeadlessSway sway;
    if (const QString why = sway.start(c.bar); !why.isEmpty()) {
        GTEST_SKIP() << "no compositor: " << why.toStdString();
    }
    ChildProcess panel;
    ASSERT_NO_PROBLEM(sway.startClient(
        panel, QStringLiteral(LARKSPIN_TEST_LAYER_CLIENT),
        {QStringLiteral("panel"), QString::number(c.planned.x()), QString::number(c.planned.y()),
         QString::number(c.planned.width()), QString::number(c.planned.height()), QString::number(c.tray.x()),
         QString::number(c.tray.y()), hex(kPanel)}));
    ASSERT_TRUE(test::waitUntil([&] { return shows(sway, c.shown); }, test::kPeerBudgetMs))
        << "the panel never showed at its corners";

    const bool atTop = c.bar == HeadlessSway::BarEdge::top;
    const bool atLeft = c.shown.left() < kW / 2;
    const std::initializer_list<HeadlessSway::Probe> probes = {
        {"the bar at the tray", c.tray, kBar},
        {"between the bar and the panel", QPoint(c.shown.center().x(), atTop ? c.shown.top() - 3 : c.shown.bottom() + 3),
         kBackground},
        {"beside the panel, away from the corner",
         QPoint(atLeft ? c.shown.right() + 5 : c.shown.left() - 5, c.shown.center().y()), kBackground},
    };
    EXPECT_EQ(HeadlessSway::unheld(sway.settledScreenshot(probes), probes), "");

    // Hidden it is gone; Qt makes a new surface at the next show, which must
    // hang in the same place again.
    panel->write("hide\n");
    ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(panel, "done"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return HeadlessSway::near(sway.screenshot().pixelColor(c.shown.center()), kBackground); },
        test::kPeerBudgetMs))
        << "the hidden panel stayed";
    panel->write("show\n");
    ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(panel, "shown"));
    ASSERT_TRUE(test::waitUntil([&] { return shows(sway, c.shown); }, test::kPeerBudgetMs))
        << "the panel shown again is not where it was";

    // A taller panel (another page) grows away from the bar, held at its
    // corner.
    panel->write(QStringLiteral("resize %1 %2\n").arg(kSize.width()).arg(kSize.height() + 60).toLatin1());
    ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(panel, "done"));
    const QRect taller = atTop ? c.shown.adjusted(0, 0, 0, 60) : c.shown.adjusted(0, -60, 0, 0);
    EXPECT_TRUE(test::waitUntil([&] { return shows(sway, taller); }, test::kPeerBudgetMs))
        << "the resized panel did not grow from its corner";
}

INSTANTIATE_TEST_SUITE_P(
    Trays, WaylandPanelTest,
    ::testing::Values(
        Case{"top_right", HeadlessSway::BarEdge::top, QPoint(760, 15), QRect(QPoint(532, 27), kSize),
             QRect(QPoint(kW - kInset - kSize.width(), kBarHeight + kGap), kSize)},
        Case{"top_left", HeadlessSway::BarEdge::top, QPoint(40, 15), QRect(QPoint(8, 27), kSize),
             QRect(QPoint(kInset, kBarHeight + kGap), kSize)},
        Case{"bottom_right", HeadlessSway::BarEdge::bottom, QPoint(760, 585), QRect(QPoint(532, 252), kSize),
             QRect(QPoint(kW - kInset - kSize.width(), kH - kBarHeight - kGap - kSize.height()), kSize)}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The floating panel is a layer too: a compositor places an ordinary window
// as it likes, and a tiling one fills the screen with it. It opens at the top
// centre, off the bar, and comes back there after a hide.
TEST(WaylandFloatingPanelTest, OpensAtTheTopCentreOffTheBarAcrossShows)
{
    HeadlessSway sway;
    if (const QString why = sway.start(HeadlessSway::BarEdge::top); !why.isEmpty()) {
        GTEST_SKIP() << "no compositor: " << why.toStdString();
    }
    const QRect hung(QPoint(kW - kInset - kSize.width(), kBarHeight + kGap), kSize);
    ChildProcess panel;
    ASSERT_NO_PROBLEM(sway.startClient(panel, QStringLiteral(LARKSPIN_TEST_LAYER_CLIENT),
                                       {QStringLiteral("panel"), QStringLiteral("532"), QStringLiteral("27"),
                                        QString::number(kSize.width()), QString::number(kSize.height()),
                                        QStringLiteral("760"), QStringLiteral("15"), hex(kPanel)}));
    ASSERT_TRUE(test::waitUntil([&] { return shows(sway, hung); }, test::kPeerBudgetMs));
    const QRect floating(QPoint((kW - kSize.width()) / 2, kBarHeight + kGap), kSize);
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        panel->write("hide\n");
        ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(panel, "done"));
        panel->write("float\n");
        ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(panel, "shown"));
        EXPECT_TRUE(test::waitUntil([&] { return shows(sway, floating); }, test::kPeerBudgetMs))
            << "the floating panel is not at the top centre";
        const std::initializer_list<HeadlessSway::Probe> probes = {
            {"between the bar and the panel", QPoint(kW / 2, kBarHeight + kGap - 3), kBackground},
            {"below the panel", QPoint(kW / 2, floating.bottom() + 20), kBackground},
        };
        EXPECT_EQ(HeadlessSway::unheld(sway.settledScreenshot(probes), probes), "");
    }
}

// Lines a helper printed, each a word and what follows.
bool printed(ChildProcess& client, const QByteArray& wanted, QByteArrayList& seen)
{
    while (client->canReadLine()) {
        seen.push_back(client->readLine().trimmed());
    }
    return seen.contains(wanted);
}

TEST(WaylandPanelKeyboardTest, TypingReachesThePanelOnlyWhileItShows)
{
    HeadlessSway sway;
    if (const QString why = sway.start(HeadlessSway::BarEdge::top); !why.isEmpty()) {
        GTEST_SKIP() << "no compositor: " << why.toStdString();
    }
    // Before the clients, so that they find a keyboard and a pointer on the
    // seat.
    ChildProcess keyboard;
    keyboard.prepare().setProcessEnvironment(sway.clientEnvironment());
    ASSERT_NO_PROBLEM(keyboard.start(QStringLiteral(LARKSPIN_TEST_VIRTUAL_KEYBOARD), {}));
    ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(keyboard, "ready"));
    ChildProcess pointer;
    pointer.prepare().setProcessEnvironment(sway.clientEnvironment());
    ASSERT_NO_PROBLEM(pointer.start(QStringLiteral(LARKSPIN_TEST_VIRTUAL_POINTER),
                                    {QString::number(kW), QString::number(kH)}));
    ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(pointer, "ready"));

    const QString client = QStringLiteral(LARKSPIN_TEST_LAYER_CLIENT);
    const QColor windowColour(0x20, 0xc0, 0x40);
    const QRect windowFrame(40, 200, 300, 200);
    ChildProcess window;
    ASSERT_NO_PROBLEM(sway.startClient(window, client, {QStringLiteral("window"), hex(windowColour)}));
    ASSERT_NO_PROBLEM(sway.floatWindow(QStringLiteral("larkspin-test-window"), windowFrame, windowColour));
    // The window the user was typing in.
    pointer->write(QStringLiteral("click %1 %2\n").arg(windowFrame.center().x()).arg(windowFrame.center().y()).toLatin1());
    ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(pointer, "clicked"));

    const QRect shown(QPoint(kW - kInset - kSize.width(), kBarHeight + kGap), kSize);
    ChildProcess panel;
    ASSERT_NO_PROBLEM(sway.startClient(panel, client,
                                       {QStringLiteral("panel"), QStringLiteral("532"), QStringLiteral("27"),
                                        QString::number(kSize.width()), QString::number(kSize.height()),
                                        QStringLiteral("760"), QStringLiteral("15"), hex(kPanel)}));
    ASSERT_TRUE(test::waitUntil([&] { return shows(sway, shown); }, test::kPeerBudgetMs));
    // A click in the panel (on its search field, say) gives it the keyboard.
    pointer->write(QStringLiteral("click %1 %2\n").arg(shown.center().x()).arg(shown.center().y()).toLatin1());
    ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(pointer, "clicked"));

    QByteArrayList panelSaw;
    QByteArrayList windowSaw;
    keyboard->write("type a\n");
    ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(keyboard, "typed"));
    EXPECT_TRUE(test::waitUntil([&] { return printed(panel, "key a", panelSaw); }, test::kPeerBudgetMs))
        << "the shown panel got no typing";

    // Fading out, it lets the keyboard go back to the window.
    panel->write("release\n");
    ASSERT_TRUE(test::waitUntil([&] { return printed(panel, "done", panelSaw); }, test::kPeerBudgetMs));
    keyboard->write("type b\n");
    ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(keyboard, "typed"));
    EXPECT_TRUE(test::waitUntil([&] { return printed(window, "key b", windowSaw); }, test::kPeerBudgetMs))
        << "typing did not go back to the window as the panel faded";

    panel->write("hide\n");
    ASSERT_TRUE(test::waitUntil([&] { return printed(panel, "done", panelSaw); }, test::kPeerBudgetMs));
    keyboard->write("type c\n");
    ASSERT_NO_PROBLEM(HeadlessSway::waitForLine(keyboard, "typed"));
    EXPECT_TRUE(test::waitUntil([&] { return printed(window, "key c", windowSaw); }, test::kPeerBudgetMs))
        << "typing did not reach the window once the panel hid";
    printed(panel, "", panelSaw);
    EXPECT_FALSE(panelSaw.contains("key b")) << "the fading panel kept the keyboard";
    EXPECT_FALSE(panelSaw.contains("key c")) << "the hidden panel kept the keyboard";
}

} // namespace
} // namespace larkspin
