// The floating controls row as the application hangs it under its panel:
// with the artwork layout's player when the panel shows, gone when it hides.
#include "tests/app/shell/PanelWindowFixture.h"

#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/QuickFloatingRowWindow.h"
#include "ui/chrome/FloatingPanel.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

class FloatingRowUnderThePanel : public test::PanelWindowFixture {
protected:
    void useLayout(PlayerLayout layout)
    {
        delegate->settingsStore().setPlayerPlacement(PlayerPlacement::floating);
        delegate->settingsStore().setPlayerLayout(layout);
        settle();
    }
    // The row's window is up and belongs to the panel's.
    bool rowHangs() const
    {
        FloatingControlsWindowController* row = delegate->floatingRow();
        auto* window = row ? dynamic_cast<QuickFloatingRowWindow*>(row->window()) : nullptr;
        return window && window->quickWindow().isVisible() && window->quickWindow().transientParent() == panel();
    }
};

TEST_F(FloatingRowUnderThePanel, ComesWithTheArtworkLayoutsPlayerAndGoesWhenThePanelHides)
{
    useLayout(PlayerLayout::artwork);
    showFloating();
    ASSERT_TRUE(rowHangs());
    EXPECT_TRUE(delegate->floatingRow()->model().visible()) << "a fresh row shows for its first seconds";

    delegate->panel().hidePanelAndChildren(PanelWindowController::CloseReason::toggle);
    ASSERT_TRUE(pumpUntil([this] { return !panel()->isVisible(); }));
    EXPECT_FALSE(rowHangs());
    EXPECT_FALSE(delegate->floatingRow()->model().visible());

    showFloating();
    EXPECT_TRUE(rowHangs()) << "each showing brings it again";
}

TEST_F(FloatingRowUnderThePanel, StaysAwayFromTheOtherLayoutsAndPages)
{
    useLayout(PlayerLayout::compact);
    showFloating();
    EXPECT_FALSE(rowHangs());

    useLayout(PlayerLayout::artwork);
    EXPECT_TRUE(rowHangs()) << "switching to the artwork layout brings it";
    delegate->panelState().setMode(PanelState::Mode::lyrics);
    settle();
    EXPECT_FALSE(rowHangs());
}

} // namespace
} // namespace larkspin
