/*
 * Makes X11 stages, decides for each whether it lies below or above the other windows, and keeps
 * the ones above on top. Made windows are remembered in stages_ through guarded pointers, as their
 * ownership goes to hostedStage. Each stacking change then runs raiseShownStages over that list.
 * The availability check also answers for Wayland, by asking that platform's own function.
 */
#include "ui/desktoplyrics/X11DesktopStageFactory.h"

#include "platform/ScreenWindows.h"
#include "platform/Screens.h"
#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/X11WindowManagerHints.h"
#include "platform/linux/X11WindowShapes.h"
#include "ui/desktoplyrics/StageHosting.h"
#include "ui/desktoplyrics/WaylandDesktopStageFactory.h"
#include "ui/desktoplyrics/X11DesktopStageWindow.h"
#include "ui/desktoplyrics/X11StageRequests.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace larkspin {

X11DesktopStageFactory::X11DesktopStageFactory(Clock& clock, const Screens& screens, ScreenWindows& windows,
                                               std::function<void(const QString& line)> log)
    : clock_(clock)
    , screens_(screens)
    , log_(std::move(log))
{
    // With this factory as the receiver, Qt drops the connection when it is destroyed, so the
    // source of changes may outlive it.
    connect(&windows, &ScreenWindows::changed, this, &X11DesktopStageFactory::raiseShownStages);
}

X11DesktopStageFactory::~X11DesktopStageFactory() = default;

// The order matters: the platform and the connection are settled before the connection is used to
// ask about shapes. The first failing check gives the reason, so without both a compositor and
// shapes only the compositor is named.
QString desktopStagesUnavailableReason(const Screens& screens)
{
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        return waylandStagesUnavailableReason();
    }
    xcb_connection_t* connection = qtX11Connection();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection) {
        return QStringLiteral("stages need an X11 desktop or a Wayland desktop with layers");
    }
    if (!screens.compositing()) {
        return QStringLiteral("no compositor runs, so a stage would cover the desktop");
    }
    if (!X11WindowShapes::shapesOffered(connection)) {
        return QStringLiteral("the X server cannot cut windows to a shape");
    }
    return {};
}

QString X11DesktopStageFactory::unavailableReason() const { return desktopStagesUnavailableReason(screens_); }

// Reads the window manager's hints afresh at each call. The log line is compared with the last one
// written, so three stages made under an unchanged window manager log it once.
DesktopStageWindowPolicy::Layering X11DesktopStageFactory::currentLayering()
{
    const X11WindowManagerHints::Advertised windowManager =
        X11WindowManagerHints::read(qtX11Connection(), DesktopStageWindowPolicy::layeringHints());
    const DesktopStageWindowPolicy::Layering layering = DesktopStageWindowPolicy::layering(windowManager);
    const QString line = DesktopStageWindowPolicy::layeringLine(layering, windowManager);
    if (line != layeringLogged_) {
        layeringLogged_ = line;
        if (log_) {
            log_(line);
        }
    }
    return layering;
}

DesktopStageFactory::Stage X11DesktopStageFactory::make(std::uint32_t displayID, const FrameRect& frame, double)
{
    // Asked at each stage, so a window manager started or replaced later
    // is followed.
    auto window = std::make_unique<X11DesktopStageWindow>(displayID, frame, clock_, currentLayering());
    X11DesktopStageWindow* made = window.get();
    // A guarded pointer turns null when its window is deleted, so this drops the stages that are
    // gone before adding the new one.
    stages_.removeAll(nullptr);
    stages_.append(made);
    return hostedStage(std::move(window), made->quickWindow(), [made](QQuickItem& item) { made->host(item); }, clock_,
                       log_);
}

// Raises the shown stages that lie above the windows, when a window not of their own kind has come
// over them. Hidden stages and those kept below are left alone.
void X11DesktopStageFactory::raiseShownStages()
{
    xcb_connection_t* connection = qtX11Connection();
    stages_.removeAll(nullptr);
    if (!connection) {
        return;
    }
    // A stage below the windows is kept there by the window manager.
    const auto raisable = [](const X11DesktopStageWindow& stage) {
        return stage.isOrderedIn() && stage.layering() == DesktopStageWindowPolicy::Layering::aboveWithCutOuts;
    };
    // Gathered in full before any raise, so stages do not count as covering each other. Were
    // stages A and B to overlie one another, raising A would cover B, raising B would cover A, and
    // each raise could bring the next stacking change.
    QList<std::uint32_t> ours;
    for (const auto& stage : stages_) {
        if (raisable(*stage)) {
            ours.append(std::uint32_t(stage->windowNumber()));
        }
    }
    // Raising only stages something else covers: a stage's own raise may
    // come back as a stacking change.
    for (const auto& stage : stages_) {
        if (raisable(*stage)
            && X11StageRequests::coveredBySomeoneElse(connection, std::uint32_t(stage->windowNumber()), ours)) {
            stage->raise();
        }
    }
}

} // namespace larkspin
