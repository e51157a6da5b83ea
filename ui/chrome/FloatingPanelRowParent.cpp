/*
 * Adapts a panel window to the interface the floating row's controller reads. The getters ask the
 * panel afresh on each call and keep no copy, while the constructor passes the panel's own change
 * signals on.
 */
#include "ui/chrome/FloatingPanelRowParent.h"

#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/ScreenGeometry.h"

namespace larkspin {

FloatingPanelRowParent::FloatingPanelRowParent(FloatingPanel& panel)
    : FloatingRowParent(&panel)
    , panel_(panel)
{
    // A move along both axes raises frameChanged twice, once for x and once for y, so a receiver
    // must bear repeated calls.
    for (auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged}) {
        connect(&panel_, changed, this, &FloatingRowParent::frameChanged);
    }
    connect(&panel_, &QWindow::visibleChanged, this, &FloatingRowParent::visibilityChanged);
}

FrameRect FloatingPanelRowParent::frame() const
{
    return panel_.frame();
}

bool FloatingPanelRowParent::isVisible() const
{
    return panel_.isVisible();
}

int FloatingPanelRowParent::level() const
{
    return panel_.level();
}

std::optional<FrameRect> FloatingPanelRowParent::screenVisibleFrame() const
{
    if (const QScreen* screen = ScreenGeometry::screenFor(&panel_)) {
        return ScreenGeometry::visibleFrame(*screen);
    }
    return std::nullopt;
}

bool FloatingPanelRowParent::isComposited() const
{
    return !panel_.isShapedToCorners();
}

QWindow* FloatingPanelRowParent::window() const
{
    return &panel_;
}

} // namespace larkspin
