// The floating controls row on a real X server (Xvfb, no window manager):
// a window that belongs to the panel but that the desktop neither moves nor
// hides with it.
#include "core/async/ManualClock.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/FloatingPanelRowParent.h"
#include "ui/chrome/FloatingRowPolicy.h"

#include "tests/ui/chrome/RealRowWindow.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {
namespace {

class FloatingRowOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        panel.resize(300, 200);
        panel.setFrame(FrameRect{500, 400, 300, 200});
        panel.show();
        ASSERT_TRUE(test::waitUntil([this] { return panel.isExposed(); }, test::kPeerBudgetMs, 10));
    }

    // The row's window on the server sits where the rule puts it under the
    // panel's frame as the server has it.
    bool rowUnderPanel() const
    {
        return row && row->quickWindow().isVisible()
               && row->frame() == FloatingRowPolicy::rowFrame(panel.frame());
    }

    ManualClock clock;
    QQmlEngine engine;
    FloatingPanel panel;
    FloatingPanelRowParent* parent = new FloatingPanelRowParent(panel);
    QuickFloatingRowWindow* row = nullptr;
    FloatingControlsWindowController controller{FloatingControlsWindowController::Services{
        .clock = clock,
        .makeWindow = test::realRowWindow(engine, row),
        .pointer = [] { return QPointF(-100, -100); },
        .log = {},
    }};
};

TEST_F(FloatingRowOnScreen, HangsUnderThePanelFollowsItAndLetsGoNearTheScreensBottom)
{
    ASSERT_TRUE(controller.attach(*parent));
    ASSERT_TRUE(test::waitUntil([this] { return row->quickWindow().isExposed(); }, test::kPeerBudgetMs, 10));
    EXPECT_TRUE(rowUnderPanel());
    EXPECT_EQ(row->quickWindow().transientParent(), &panel);
    const QRect top = row->quickWindow().geometry();
    EXPECT_EQ(top.top(), panel.geometry().bottom() + 1) << "its top edge on the panel's bottom edge";

    panel.setFrame(FrameRect{200, 500, 360, 200});
    EXPECT_TRUE(test::waitUntil([this] { return rowUnderPanel(); }, test::kPeerBudgetMs, 10))
        << "the row stayed at " << row->frame().x << "," << row->frame().y;

    // 1440 × 900 with nothing reserved: a panel 40 above the bottom leaves
    // the row's glyphs below the screen.
    panel.setFrame(FrameRect{200, 40, 360, 200});
    EXPECT_TRUE(test::waitUntil([this] { return !row->quickWindow().isVisible(); }, test::kPeerBudgetMs, 10));
    EXPECT_FALSE(controller.model().visible());
    EXPECT_EQ(row->quickWindow().transientParent(), nullptr);
}

// Fading lets the pointer through to what lies beneath; the window stays
// mapped where it was and takes the pointer again when the row shows.
TEST_F(FloatingRowOnScreen, AFadedRowKeepsItsPlaceOnTheServer)
{
    ASSERT_TRUE(controller.attach(*parent));
    ASSERT_TRUE(test::waitUntil([this] { return row->quickWindow().isExposed(); }, test::kPeerBudgetMs, 10));
    clock.advance(std::chrono::seconds(4));
    ASSERT_FALSE(controller.model().visible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(row->quickWindow().flags().testFlag(Qt::WindowTransparentForInput));
    controller.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->quickWindow().flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(test::waitUntil([this] { return row->quickWindow().isExposed() && rowUnderPanel(); },
                                test::kPeerBudgetMs, 10));
    EXPECT_EQ(row->quickWindow().transientParent(), &panel);
}

TEST_F(FloatingRowOnScreen, GoesWhenThePanelHides)
{
    ASSERT_TRUE(controller.attach(*parent));
    ASSERT_TRUE(test::waitUntil([this] { return row->quickWindow().isExposed(); }, test::kPeerBudgetMs, 10));
    panel.hide();
    EXPECT_TRUE(test::waitUntil([this] { return !row->quickWindow().isVisible(); }, test::kPeerBudgetMs, 10));
    EXPECT_FALSE(controller.model().visible());
}

} // namespace
} // namespace larkspin
