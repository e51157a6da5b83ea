/*
 * Owns the single About window through its life. show() builds the window and its model when none
 * exists, then centres, shows and activates it. Hiding the window triggers forget(), which clears
 * both pointers, so they are set only while a window is open.
 */
#include "ui/about/AboutWindowController.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace larkspin {

namespace {

const QUrl windowUrl{QStringLiteral("qrc:/qt/qml/Larkspin/AboutWindow.qml")};

} // namespace

AboutWindowController::AboutWindowController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

AboutWindowController::~AboutWindowController()
{
    if (window_) {
        // A shown window hides as it is destroyed; its visibleChanged would
        // reach forget() with the window half gone.
        disconnect(window_.data(), nullptr, this, nullptr);
        delete window_.data();
    }
}

void AboutWindowController::show()
{
    if (!window_) {
        build();
        // A failed build leaves the pointer null, so this call does nothing more and the next
        // show() tries again.
        if (!window_) {
            return;
        }
    }
    centre();
    window_->show();
    window_->raise();
    window_->requestActivate();
}

void AboutWindowController::build()
{
    // The model starts without a parent, so the failure path below must delete it. Reduced motion
    // is read once per window, and an empty callback counts as false.
    auto* model = new AboutModel(services_.values, services_.opener, services_.clock,
                                 services_.reduceMotion && services_.reduceMotion());
    QQmlComponent component(&services_.engine(), windowUrl);
    // The model is passed as an initial property so that it is already set when the QML bindings
    // are first evaluated.
    QObject* root = component.isReady()
        ? component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}})
        : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        if (services_.log) {
            services_.log(QStringLiteral("about window failed: ") + component.errorString(), QStringLiteral("app"));
        }
        // The root may exist without being a window, so it is deleted too, ahead of the model its
        // bindings may use. Deleting null is harmless.
        delete root;
        delete model;
        return;
    }
    // From here the window owns the model and destroys it along with itself.
    model->setParent(window);
    window_ = window;
    model_ = model;
    // Closing releases the window and its state; the next show starts anew.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            forget();
        }
    });
}

void AboutWindowController::forget()
{
    if (window_) {
        // This runs inside the window's own visibleChanged signal, so deletion waits for the event
        // loop. The pointers are cleared at once, letting a show() before then build a new window.
        window_->deleteLater();
    }
    window_.clear();
    model_.clear();
}

void AboutWindowController::centre()
{
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // The available area can start away from the origin, so its centre is the base: for 1920 by
    // 1080 at 0,0 a 400 by 300 window lands at 759,389.
    window_->setPosition(area.center().x() - window_->width() / 2, area.center().y() - window_->height() / 2);
}

} // namespace larkspin
