#include "ui/chrome/QuickFloatingRowWindow.h"

#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/FloatingRowPolicy.h"
#include "ui/chrome/ScreenGeometry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace larkspin {

namespace {

const QUrl kRowView(QStringLiteral("qrc:/qt/qml/Larkspin/FloatingControlsRowView.qml"));

} // namespace

QuickFloatingRowWindow::QuickFloatingRowWindow(QQmlEngine& engine, FloatingControlsWindowController& controller,
                                               const Log& log)
    : window_(std::make_unique<QQuickWindow>())
{
    FloatingControlsModel& model = controller.model();
    window_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    window_->setFlag(Qt::WindowTransparentForInput, !model.visible());
    window_->setColor(Qt::transparent);
    window_->setTitle(QString());
    window_->resize(int(FloatingRowPolicy::rowWidth), int(FloatingRowPolicy::rowHeight));

    QQmlComponent component(&engine, kRowView);
    QObject* root = component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&model))},
         {QStringLiteral("controller"), QVariant::fromValue(static_cast<QObject*>(&controller))}});
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        item->setParentItem(window_->contentItem());
        item->setParent(window_->contentItem());
    } else {
        if (log) {
            log(QStringLiteral("floating row failed: ") + component.errorString(), QStringLiteral("player"));
        }
        delete root;
    }
    // A faded row keeps its place under the panel; the clicks there belong
    // to whatever lies beneath it.
    QObject::connect(&model, &FloatingControlsModel::visibleChanged, window_.get(),
                     [window = window_.get(), &model] {
                         window->setFlag(Qt::WindowTransparentForInput, !model.visible());
                     });
}

QuickFloatingRowWindow::~QuickFloatingRowWindow() = default;

FrameRect QuickFloatingRowWindow::frame() const
{
    return FrameRect::fromQt(QRectF(window_->geometry()), ScreenGeometry::primaryHeight());
}

void QuickFloatingRowWindow::setFrame(const FrameRect& frame)
{
    const QRect geometry = frame.toQt(ScreenGeometry::primaryHeight()).toRect();
    if (window_->geometry() != geometry) {
        window_->setGeometry(geometry);
    }
}

bool QuickFloatingRowWindow::isVisible() const
{
    return window_->isVisible();
}

// As the panel does: a level above zero keeps the window above others.
void QuickFloatingRowWindow::setLevel(int level)
{
    const bool onTop = level > 0;
    if (window_->flags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        window_->setFlag(Qt::WindowStaysOnTopHint, onTop);
    }
}

void QuickFloatingRowWindow::setParentWindow(FloatingRowParent* parent)
{
    parent_ = parent;
    window_->setTransientParent(parent ? parent->window() : nullptr);
}

void QuickFloatingRowWindow::orderFront()
{
    if (!window_->isVisible()) {
        window_->show();
    }
    window_->raise();
}

void QuickFloatingRowWindow::orderOut()
{
    window_->hide();
}

} // namespace larkspin
