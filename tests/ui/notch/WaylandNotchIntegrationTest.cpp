// The notch's window on a real Wayland compositor (sway, headless): planned
// at the output's top centre as on a screen whose top panel Qt cannot see,
// it hangs under the desktop's bar, over every window.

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

const QColor kNotch(0xe0, 0xc0, 0x20);
const QColor kWindow(0x20, 0xc0, 0x40);
const QColor kBar = HeadlessSway::barColour();

constexpr int kBarHeight = HeadlessSway::barHeight;
// At the output's top centre, where the notch plans it: Qt reports no panel
// on a Wayland screen, so the plan starts at the output's top edge.
const QRect kPlanned((HeadlessSway::width - 200) / 2, 0, 200, 40);
// A window the notch comes over.
const QRect kWindowFrame(250, 40, 300, 200);

QString hex(const QColor& colour)
{
    return colour.name().mid(1);
}

TEST(WaylandNotchTest, HangsAtTheTopCentreUnderTheBarAndOverWindows)
{
    HeadlessSway sway;
    if (const QString why = sway.start(HeadlessSway::BarEdge::top); !why.isEmpty()) {
        GTEST_SKIP() << "no compositor: " << why.toStdString();
    }
    const QString client = QStringLiteral(LARKSPIN_TEST_LAYER_CLIENT);
    ChildProcess window;
    ASSERT_NO_PROBLEM(sway.startClient(window, client, {QStringLiteral("window"), hex(kWindow)}));
    ASSERT_NO_PROBLEM(sway.floatWindow(QStringLiteral("larkspin-test-window"), kWindowFrame, kWindow));
    ChildProcess notch;
    ASSERT_NO_PROBLEM(sway.startClient(notch, client,
                                       {QStringLiteral("notch"), QString::number(kPlanned.x()),
                                        QString::number(kPlanned.y()), QString::number(kPlanned.width()),
                                        QString::number(kPlanned.height()), hex(kNotch)}));
    const QRect shown = kPlanned.translated(0, kBarHeight);
    const QPoint inside = shown.center();
    ASSERT_TRUE(test::waitUntil([&] { return HeadlessSway::near(sway.screenshot().pixelColor(inside), kNotch); },
                                test::kPeerBudgetMs))
        << "the notch never showed: " << sway.screenshot().pixelColor(inside).name().toStdString() << " there";

    const std::initializer_list<HeadlessSway::Probe> probes = {
        {"the bar over the planned top", QPoint(kPlanned.center().x(), kBarHeight / 2), kBar},
        {"the notch's top edge, just under the bar", QPoint(shown.center().x(), shown.top() + 1), kNotch},
        {"the notch's bottom-left corner, over the window", shown.bottomLeft() + QPoint(2, -2), kNotch},
        {"the notch's bottom-right corner", shown.bottomRight() - QPoint(2, 2), kNotch},
        {"the window below the notch", QPoint(shown.center().x(), shown.bottom() + 10), kWindow},
        {"beside the notch, over the window", QPoint(shown.left() - 10, shown.center().y()), kWindow},
    };
    EXPECT_EQ(HeadlessSway::unheld(sway.settledScreenshot(probes), probes), "");
}

} // namespace
} // namespace larkspin
