// A stage's window on a real Wayland compositor (sway, headless): it lies on
// the desktop's bottom layer, under every window whenever it shows, and lets
// every click through.

#include "tests/support/ChildProcess.h"
#include "tests/support/HeadlessSway.h"
#include "tests/support/RealTimeWait.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>


#include <cstdlib>

namespace larkspin {
namespace {

using test::ChildProcess;
using test::HeadlessSway;

const QColor kStage(0xd0, 0x20, 0x20);
const QColor kWindow(0x20, 0xc0, 0x40);
const QColor kBackground = HeadlessSway::background();

// Both on the output, the window over part of the stage.
const QRect kStageFrame(50, 60, 400, 300);
const QRect kWindowFrame(100, 100, 300, 200);

QString hex(const QColor& colour)
{
    return colour.name().mid(1);
}

class WaylandDesktopStageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = sway_.start(); !why.isEmpty()) {
            GTEST_SKIP() << "no compositor: " << why.toStdString();
        }
        // Before the clients, so that they find a pointer on the seat.
        QProcess& pointer = pointer_.prepare();
        pointer.setProcessEnvironment(sway_.clientEnvironment());
        ASSERT_NO_PROBLEM(pointer_.start(QStringLiteral(LARKSPIN_TEST_VIRTUAL_POINTER),
                                         {QString::number(HeadlessSway::width), QString::number(HeadlessSway::height)}));
        ASSERT_NO_PROBLEM(waitForLine(pointer_, "ready"));
        // Its arrow, out of the way of every pixel looked at.
        pointer_->write(QStringLiteral("move %1 %2\n").arg(HeadlessSway::width - 2).arg(HeadlessSway::height - 2).toLatin1());
        ASSERT_NO_PROBLEM(waitForLine(pointer_, "moved"));
    }

    QString startClient(ChildProcess& client, const QStringList& arguments)
    {
        return sway_.startClient(client, QStringLiteral(LARKSPIN_TEST_LAYER_CLIENT), arguments);
    }

    // The ordinary window, floated to kWindowFrame.
    QString startWindow()
    {
        if (const QString failed = startClient(window_, {QStringLiteral("window"), hex(kWindow)});
            !failed.isEmpty()) {
            return failed;
        }
        return sway_.floatWindow(QStringLiteral("larkspin-test-window"), kWindowFrame, kWindow);
    }

    QString startStage()
    {
        return startClient(stage_, {QStringLiteral("stage"), QString::number(kStageFrame.x()),
                                    QString::number(kStageFrame.y()), QString::number(kStageFrame.width()),
                                    QString::number(kStageFrame.height()), hex(kStage)});
    }

    static QString waitForLine(ChildProcess& client, const QByteArray& wanted)
    {
        return HeadlessSway::waitForLine(client, wanted);
    }

    QString click(const QPoint& at)
    {
        pointer_->write(QStringLiteral("click %1 %2\n").arg(at.x()).arg(at.y()).toLatin1());
        return waitForLine(pointer_, "clicked");
    }

    HeadlessSway sway_;
    ChildProcess pointer_;
    ChildProcess window_;
    ChildProcess stage_;
};

TEST_F(WaylandDesktopStageTest, StageShownAfterAWindowLiesBelowItOverTheBackground)
{
    ASSERT_NO_PROBLEM(startWindow());
    ASSERT_NO_PROBLEM(startStage());
    const QPoint stageOnly = kStageFrame.topLeft() + QPoint(10, 10);
    ASSERT_TRUE(test::waitUntil([&] { return HeadlessSway::near(sway_.screenshot().pixelColor(stageOnly), kStage); },
                                test::kPeerBudgetMs))
        << "the stage never showed: " << sway_.screenshot().pixelColor(stageOnly).name().toStdString() << " there";

    const std::initializer_list<HeadlessSway::Probe> probes = {
        {"stage only", stageOnly, kStage},
        {"stage's bottom-right corner", kStageFrame.bottomRight() - QPoint(2, 2), kStage},
        {"window over the stage", kWindowFrame.center(), kWindow},
        {"window's corner inside the stage", kWindowFrame.topLeft() + QPoint(2, 2), kWindow},
        {"beside the stage", kStageFrame.topRight() + QPoint(20, 10), kBackground},
        {"below the stage", kStageFrame.bottomLeft() + QPoint(10, 20), kBackground},
    };
    EXPECT_EQ(HeadlessSway::unheld(sway_.settledScreenshot(probes), probes), "");
}

TEST_F(WaylandDesktopStageTest, ClicksOnTheStageGoThroughAndTheWindowStillGetsItsOwn)
{
    ASSERT_NO_PROBLEM(startWindow());
    ASSERT_NO_PROBLEM(startStage());
    // Where only the stage shows, then on the window: the stage takes
    // neither, the window its own.
    ASSERT_NO_PROBLEM(click(kStageFrame.topLeft() + QPoint(10, 10)));
    ASSERT_NO_PROBLEM(click(kWindowFrame.topLeft() + QPoint(30, 40)));
    ASSERT_NO_PROBLEM(waitForLine(window_, "pressed 30 40"));
    stage_->waitForReadyRead(0);
    EXPECT_EQ(stage_->readAll().trimmed(), QByteArray()) << "the stage took a click";
}

} // namespace
} // namespace larkspin
