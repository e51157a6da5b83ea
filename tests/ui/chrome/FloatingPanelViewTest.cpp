// The floating panel's rounded shape, for a desktop without a compositor: it
// is asked for on every show and kept while nothing changes, so a shape made
// for an earlier size or corner must never outlive it.
#include "ui/chrome/FloatingPanel.h"

#include <QRegion>

#include <gtest/gtest.h>

#include <functional>

namespace larkspin {
namespace {

// Whether the shape lets the window's own top-left pixel through, which a
// rounded corner cuts away.
bool cornerShows(const FloatingPanel& panel)
{
    return panel.mask().contains(QPoint(1, 1));
}

TEST(FloatingPanelShape, FollowsTheSizeTheCornersAndTheSwitch)
{
    FloatingPanel panel;
    panel.resize(286, 131);
    panel.setShapedToCorners(true);
    ASSERT_EQ(panel.mask().boundingRect(), QRect(0, 0, 286, 131));
    EXPECT_FALSE(cornerShows(panel));

    struct Step {
        const char* what;
        std::function<void()> act;
        QRect bounds; // empty: unshaped
        bool cornerShows;
    };
    const Step steps[] = {
        {"asked again with nothing changed", [&] { panel.setShapedToCorners(true); }, QRect(0, 0, 286, 131), false},
        // Resized while hidden, then shown.
        {"taller", [&] { panel.resize(286, 300); panel.setShapedToCorners(true); }, QRect(0, 0, 286, 300), false},
        {"square corners", [&] { panel.setCornerRadius(0); }, QRect(0, 0, 286, 300), true},
        {"round again", [&] { panel.setCornerRadius(26); }, QRect(0, 0, 286, 300), false},
        {"unshaped", [&] { panel.setShapedToCorners(false); }, QRect(), true},
        {"unshaped, resized", [&] { panel.resize(300, 120); }, QRect(), true},
        {"shaped again at that size", [&] { panel.setShapedToCorners(true); }, QRect(0, 0, 300, 120), false},
        {"unshaped and shaped at one size", [&] { panel.setShapedToCorners(false); panel.setShapedToCorners(true); },
         QRect(0, 0, 300, 120), false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(panel.mask().boundingRect(), step.bounds);
        if (!step.bounds.isEmpty()) {
            EXPECT_EQ(cornerShows(panel), step.cornerShows);
        }
    }
}

// Deleting a shown panel (as the app does at quit) hides it first: whoever
// hears it hide must still find a panel, not the remains of a QWindow whose
// FloatingPanel part is already destroyed.
TEST(FloatingPanelLifetime, HidesWhileStillAPanelWhenDeletedShown)
{
    auto* panel = new FloatingPanel;
    panel->resize(286, 131);
    panel->show();
    ASSERT_TRUE(panel->isVisible());
    int hidden = 0;
    bool stillAPanel = false;
    QObject* const sender = panel;
    QObject::connect(panel, &QWindow::visibleChanged, panel, [&, sender](bool visible) {
        if (!visible) {
            ++hidden;
            stillAPanel = qobject_cast<FloatingPanel*>(sender) != nullptr;
        }
    });
    delete panel;
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(stillAPanel);
}

} // namespace
} // namespace larkspin
