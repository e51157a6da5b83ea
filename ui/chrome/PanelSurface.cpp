/*
 * Picks how the panel reaches the screen: a Wayland layer when unavailableReason() is empty,
 * otherwise a plain window, which ignores the hanging position it is given.
 */
#include "ui/chrome/PanelSurface.h"

#include "logging/LogService.h"
#include "platform/linux/WaylandLayerSurface.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/WaylandPanelSurface.h"

namespace larkspin {

void WindowPanelSurface::show(FloatingPanel& panel, std::optional<Hanging>)
{
    // Shown first, as raising and activating act on a window already on screen.
    panel.show();
    panel.raise();
    panel.requestActivate();
}

void WindowPanelSurface::hide(FloatingPanel& panel)
{
    panel.hide();
}

std::unique_ptr<PanelSurface> makePanelSurface()
{
    if (WaylandLayerShell::unavailableReason().isEmpty()) {
        return std::make_unique<WaylandPanelSurface>(
            [](const QString& line) { LogService::shared().log(line, QStringLiteral("player")); });
    }
    return std::make_unique<WindowPanelSurface>();
}

} // namespace larkspin
