// The pointer as the notch follows it over a full-screen workspace, moved
// by xdotool on the test's own X server.
#include "ui/notch/CursorPointerWatching.h"

#include "core/async/ManualClock.h"

#include "tests/support/RealTimeWait.h"
#include "tests/support/VirtualDisplay.h"

#include <QCursor>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

class PointerOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
        display = test::displayOfThisRun();
        ASSERT_NE(display, nullptr);
    }

    // Moves the pointer and waits until the server has it there.
    void movePointer(QPoint to)
    {
        QProcess process;
        process.setProcessEnvironment(display->environment());
        process.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
        ASSERT_TRUE(process.waitForFinished(test::kPeerBudgetMs));
        ASSERT_TRUE(test::waitUntil([&] { return QCursor::pos() == to; }, test::kPeerBudgetMs));
    }

    test::VirtualDisplay* display = nullptr;
    ManualClock clock;
};

TEST_F(PointerOnScreen, movesAreToldAtTheNextLookOnTheClockAndOnlyWhileWatched)
{
    movePointer({300, 200});
    CursorPointerWatching pointer(clock);
    QList<QPointF> told;
    pointer.start([&] { told << pointer.location(); });
    EXPECT_TRUE(pointer.running());
    EXPECT_EQ(pointer.location(), QPointF(300, 200));

    movePointer({700, 1});
    clock.advance(49ms);
    EXPECT_TRUE(told.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(told, QList<QPointF>{QPointF(700, 1)});
    // Standing still is no move.
    clock.advance(500ms);
    EXPECT_EQ(told.size(), 1);

    movePointer({710, 40});
    clock.advance(50ms);
    EXPECT_EQ(told.size(), 2);
    EXPECT_EQ(pointer.location(), QPointF(710, 40));

    pointer.stop();
    EXPECT_FALSE(pointer.running());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    movePointer({20, 20});
    clock.advance(1s);
    EXPECT_EQ(told.size(), 2);
}

} // namespace
} // namespace larkspin
