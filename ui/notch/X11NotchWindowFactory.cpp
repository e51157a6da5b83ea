/*
 * Decides whether the session can show the notch and builds its windows: the pill's own, with cut
 * shapes, and the see-through seasonal one. Both load their QML root item first and create a
 * window only once that has worked, so a failed load gives a null pointer and no window. Messages
 * from here and from the loading go through one function, to the given log or else to the app's.
 */
#include "ui/notch/X11NotchWindowFactory.h"

#include "logging/LogService.h"
#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/X11WindowShapes.h"
#include "ui/notch/NotchViewLoading.h"
#include "ui/notch/X11NotchWindow.h"

#include <QGuiApplication>
#include <QQuickItem>

namespace larkspin {

QUrl X11NotchWindowFactory::defaultView()
{
    return defaultNotchView();
}

X11NotchWindowFactory::X11NotchWindowFactory(QQmlEngine& engine, Clock& clock, QUrl view, Log log)
    : engine_(engine)
    , clock_(clock)
    , view_(std::move(view))
    , log_(std::move(log))
{
}

X11NotchWindowFactory::~X11NotchWindowFactory() = default;

QString X11NotchWindowFactory::unavailableReason()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return QStringLiteral("the notch needs an X11 session");
    }
    // The platform name is checked first, so the connection is asked for only under the xcb
    // plugin. A null connection gets the same answer as a server without shapes.
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !X11WindowShapes::shapesOffered(connection)) {
        return QStringLiteral("the X server cannot cut window shapes");
    }
    return {};
}

std::unique_ptr<NotchWindow> X11NotchWindowFactory::make(QObject* viewModel, const QRectF& initial)
{
    QQuickItem* item = load(view_, viewModel);
    if (!item) {
        return nullptr;
    }
    auto window = std::make_unique<X11NotchWindow>(clock_, initial);
    window->host(item);
    return window;
}

std::unique_ptr<NotchWindow> X11NotchWindowFactory::makeSeasonal(QObject* host, const QRectF& initial)
{
    if (!DisplayServerScreens().compositing()) {
        // Said once per factory; later calls still return none, but silently. Compositing is asked
        // about anew at each call, so an earlier refusal does not stand in the way of a later
        // window.
        if (!toldNoCompositor_) {
            toldNoCompositor_ = true;
            log(QStringLiteral("notch: no seasonal window without a compositing desktop"));
        }
        return nullptr;
    }
    QQuickItem* item = load(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/NotchSeasonalLayer.qml")), host);
    if (!item) {
        return nullptr;
    }
    auto window = std::make_unique<X11NotchWindow>(clock_, initial, X11NotchWindow::Shape::seeThrough);
    window->host(item);
    return window;
}

QQuickItem* X11NotchWindowFactory::load(const QUrl& view, QObject* model)
{
    return loadNotchView(engine_, view, model, [this](const QString& line) { log(line); });
}

void X11NotchWindowFactory::log(const QString& message) const
{
    if (log_) {
        log_(message, QStringLiteral("notch"));
    } else {
        LogService::shared().log(message, QStringLiteral("notch"));
    }
}

} // namespace larkspin
