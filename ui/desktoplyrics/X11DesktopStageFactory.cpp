#include "ui/desktoplyrics/X11DesktopStageFactory.h"

#include "platform/ScreenWindows.h"
#include "platform/Screens.h"
#include "platform/linux/DisplayServerScreens.h"
#include "ui/desktoplyrics/DesktopLyricsTextRenderer.h"
#include "ui/desktoplyrics/X11DesktopStageWindow.h"
#include "ui/desktoplyrics/X11StageRequests.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>

namespace larkspin {

X11DesktopStageFactory::X11DesktopStageFactory(Clock& clock, const Screens& screens, ScreenWindows& windows,
                                               QQmlEngine* engine, std::function<void()> beforeOwnEngine)
    : clock_(clock)
    , screens_(screens)
    , givenEngine_(engine)
    , beforeOwnEngine_(std::move(beforeOwnEngine))
{
    connect(&windows, &ScreenWindows::changed, this, &X11DesktopStageFactory::raiseShownStages);
}

X11DesktopStageFactory::~X11DesktopStageFactory() = default;

QString desktopStagesUnavailableReason(const Screens& screens)
{
    xcb_connection_t* connection = qtX11Connection();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection) {
        return QStringLiteral("stages need an X11 desktop");
    }
    if (!screens.compositing()) {
        return QStringLiteral("no compositor runs, so a stage would cover the desktop");
    }
    if (!X11StageRequests::shapesOffered(connection)) {
        return QStringLiteral("the X server cannot cut windows to a shape");
    }
    return {};
}

QString X11DesktopStageFactory::unavailableReason() const { return desktopStagesUnavailableReason(screens_); }

DesktopStageFactory::Stage X11DesktopStageFactory::make(std::uint32_t displayID, const FrameRect& frame, double)
{
    auto window = std::make_unique<X11DesktopStageWindow>(displayID, frame, clock_);
    auto renderer = std::make_unique<DesktopLyricsTextRenderer>(engine());
    if (QQuickItem* root = renderer->rootItem()) {
        window->host(*root);
    }
    stages_.removeAll(nullptr);
    stages_.append(window.get());
    return Stage{std::move(window), std::move(renderer)};
}

QQmlEngine& X11DesktopStageFactory::engine()
{
    if (givenEngine_) {
        return *givenEngine_;
    }
    if (!ownEngine_) {
        // The view types register before the first engine reads the module.
        if (beforeOwnEngine_) {
            beforeOwnEngine_();
        }
        ownEngine_ = std::make_unique<QQmlEngine>();
        ownEngine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    return *ownEngine_;
}

void X11DesktopStageFactory::raiseShownStages()
{
    xcb_connection_t* connection = qtX11Connection();
    stages_.removeAll(nullptr);
    if (!connection) {
        return;
    }
    QList<std::uint32_t> ours;
    for (const auto& stage : stages_) {
        if (stage->isOrderedIn()) {
            ours.append(std::uint32_t(stage->windowNumber()));
        }
    }
    // Raising only stages something else covers: a stage's own raise may
    // come back as a stacking change.
    for (const auto& stage : stages_) {
        if (stage->isOrderedIn()
            && X11StageRequests::coveredBySomeoneElse(connection, std::uint32_t(stage->windowNumber()), ours)) {
            stage->raise();
        }
    }
}

} // namespace larkspin
