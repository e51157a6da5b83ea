#include "tests/support/RealTimeWait.h"
#include "ui/chrome/PanelDismissMonitor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// The application's deactivation as the desktop reports it. The offscreen
// platform never takes the focus from the whole application, so the report
// is made here, as the window system's would be.
void deactivateApplication()
{
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void focus(QWindow& window)
{
    window.requestActivate();
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == &window; }));
}

class PanelDismissMonitorView : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (QWindow* window : {&panel, &other}) {
            window->resize(60, 40);
            window->show();
        }
    }

    void start()
    {
        monitor.start(
            &panel, [](const QWindow*) { return false; }, [this] { ++dismissals; }, [] { return false; });
    }

    QWindow panel;
    QWindow other;
    PanelDismissMonitor monitor;
    int dismissals = 0;
};

// A loaded X server can report the focus a hide gave up only after the next
// show: that report closed the panel a click had just opened.
TEST_F(PanelDismissMonitorView, ADeactivationBeforeThisApplicationWasInUseSinceTheShowIsNotAClickOutside)
{
    focus(panel);
    panel.hide();
    panel.show();
    start();
    deactivateApplication();
    EXPECT_EQ(dismissals, 0);

    // Once the panel takes the focus, leaving the application is a click outside.
    focus(other);
    focus(panel);
    deactivateApplication();
    EXPECT_EQ(dismissals, 1);
}

TEST_F(PanelDismissMonitorView, LeavingTheApplicationFromAnotherOfItsWindowsClosesThePanel)
{
    focus(other);
    start();
    deactivateApplication();
    EXPECT_EQ(dismissals, 1);
}

TEST_F(PanelDismissMonitorView, APressInAnotherWindowOfTheApplicationIsAClickOutsideAtOnce)
{
    start();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &press);
    EXPECT_EQ(dismissals, 1);
    QCoreApplication::sendEvent(&panel, &press);
    EXPECT_EQ(dismissals, 1) << "a press in the panel is inside";
}

} // namespace
} // namespace larkspin
