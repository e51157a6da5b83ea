/*
 * Makes the notch's windows on Wayland and chooses between the Wayland and X11 factories for the
 * session. Both make methods follow one order: load the QML view, give up with null if that fails,
 * then build the window and hand it the item through host. They differ in the view and in whether
 * the window takes the pointer.
 */
#include "ui/notch/WaylandNotchWindowFactory.h"

#include "logging/LogService.h"
#include "platform/linux/WaylandLayerSurface.h"
#include "ui/notch/NotchViewLoading.h"
#include "ui/notch/WaylandNotchWindow.h"
#include "ui/notch/X11NotchWindowFactory.h"

#include <QGuiApplication>
#include <QQuickItem>

namespace larkspin {

WaylandNotchWindowFactory::WaylandNotchWindowFactory(QQmlEngine& engine, Clock& clock, QUrl view, Log log)
    : engine_(engine)
    , clock_(clock)
    , view_(std::move(view))
    , log_(std::move(log))
{
}

QString WaylandNotchWindowFactory::unavailableReason()
{
    if (const QString reason = WaylandLayerShell::unavailableReason(); !reason.isEmpty()) {
        return QStringLiteral("the notch needs the desktop's layers: %1").arg(reason);
    }
    return {};
}

std::unique_ptr<NotchWindow> WaylandNotchWindowFactory::make(QObject* viewModel, const QRectF& initial)
{
    // Loading comes first, so a broken view never leads to a window; loadNotchView has by then
    // logged the reason. The lambdas here capture this factory and must not be called once it is
    // gone.
    QQuickItem* item = loadNotchView(engine_, view_, viewModel, [this](const QString& line) { log(line); });
    if (!item) {
        return nullptr;
    }
    auto window = std::make_unique<WaylandNotchWindow>(clock_, initial, WaylandNotchWindow::Shape::cut,
                                                       [this](const QString& line) { log(line); });
    window->host(item);
    return window;
}

std::unique_ptr<NotchWindow> WaylandNotchWindowFactory::makeSeasonal(QObject* host, const QRectF& initial)
{
    // The layer's view is fixed; view_ applies to the pill alone. The host reaches the QML as its
    // `model` property, just as the view model does for the pill.
    QQuickItem* item = loadNotchView(engine_, QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/NotchSeasonalLayer.qml")),
                                     host, [this](const QString& line) { log(line); });
    if (!item) {
        return nullptr;
    }
    auto window = std::make_unique<WaylandNotchWindow>(clock_, initial, WaylandNotchWindow::Shape::seeThrough,
                                                       [this](const QString& line) { log(line); });
    window->host(item);
    return window;
}

void WaylandNotchWindowFactory::log(const QString& message) const
{
    // Without a log function the line goes to the shared log service, under the same category.
    if (log_) {
        log_(message, QStringLiteral("notch"));
    } else {
        LogService::shared().log(message, QStringLiteral("notch"));
    }
}

std::unique_ptr<NotchWindowFactory> makeNotchWindowFactory(QQmlEngine& engine, Clock& clock, QUrl view,
                                                           std::function<void(const QString&, const QString&)> log)
{
    // Every platform name other than "wayland" gets the X11 factory.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        return std::make_unique<WaylandNotchWindowFactory>(engine, clock, std::move(view), std::move(log));
    }
    return std::make_unique<X11NotchWindowFactory>(engine, clock, std::move(view), std::move(log));
}

QString notchUnavailableReason()
{
    // This test must match the one in makeNotchWindowFactory, or the reason given would belong to
    // a factory the session does not use.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        return WaylandNotchWindowFactory::unavailableReason();
    }
    return X11NotchWindowFactory::unavailableReason();
}

} // namespace larkspin
