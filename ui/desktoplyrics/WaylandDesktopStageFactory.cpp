/*
 * Builds desktop lyrics stages on a Wayland desktop, and reports a reason, taken from the layer
 * shell, when none can be made. Each stage is a window handed over to hostedStage together with
 * its Qt Quick window and a callback that puts the drawing into it.
 */
#include "ui/desktoplyrics/WaylandDesktopStageFactory.h"

#include "platform/linux/WaylandLayerSurface.h"
#include "ui/desktoplyrics/StageHosting.h"
#include "ui/desktoplyrics/WaylandDesktopStageWindow.h"

namespace larkspin {

WaylandDesktopStageFactory::WaylandDesktopStageFactory(Clock& clock, std::function<void(const QString& line)> log)
    : clock_(clock)
    , log_(std::move(log))
{
}

QString WaylandDesktopStageFactory::unavailableReason() const
{
    return waylandStagesUnavailableReason();
}

QString waylandStagesUnavailableReason()
{
    if (const QString reason = WaylandLayerShell::unavailableReason(); !reason.isEmpty()) {
        return QStringLiteral("stages need the desktop's layers: %1").arg(reason);
    }
    return {};
}

DesktopStageFactory::Stage WaylandDesktopStageFactory::make(std::uint32_t displayID, const FrameRect& frame, double)
{
    // The plain pointer is taken before the window is moved away. The callback keeps using it, so
    // it must not be called once that window is gone.
    auto window = std::make_unique<WaylandDesktopStageWindow>(displayID, frame, clock_, log_);
    WaylandDesktopStageWindow* made = window.get();
    return hostedStage(std::move(window), made->quickWindow(), [made](QQuickItem& item) { made->host(item); }, clock_,
                       log_);
}

} // namespace larkspin
