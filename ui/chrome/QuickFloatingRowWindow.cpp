/*
 * Keeps a frameless Qt Quick window in step with three inputs: whether it was ordered front,
 * whether its parent is composited, and whether the model says the row is visible. Each of them
 * ends in present(), the one place that sets the mask and shows or hides the window. Frames come
 * in and go out in bottom-left coordinates and are converted through ScreenGeometry.
 */
#include "ui/chrome/QuickFloatingRowWindow.h"

#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/FloatingRowPolicy.h"
#include "ui/chrome/ScreenGeometry.h"

#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>

namespace larkspin {

namespace {

const QUrl kRowView(QStringLiteral("qrc:/qt/qml/Larkspin/FloatingControlsRowView.qml"));

} // namespace

// Holds the model by reference, so the model must outlive this window. The window starts hidden,
// since front_ is false until orderFront().
QuickFloatingRowWindow::QuickFloatingRowWindow(QQmlEngine& engine, FloatingControlsWindowController& controller,
                                               const Log& log)
    : model_(controller.model())
    , window_(std::make_unique<QQuickWindow>())
{
    window_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    window_->setFlag(Qt::WindowTransparentForInput, !model_.visible());
    window_->setColor(Qt::transparent);
    window_->setTitle(QString());
    window_->resize(int(FloatingRowPolicy::rowWidth), int(FloatingRowPolicy::rowHeight));

    QQmlComponent component(&engine, kRowView);
    // Qt 6.4 crashes when a component that failed to load is asked for an
    // object with initial properties.
    QObject* root = component.isReady()
        ? component.createWithInitialProperties(
              {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&model_))},
               {QStringLiteral("controller"), QVariant::fromValue(static_cast<QObject*>(&controller))}})
        : nullptr;
    // The visual parent makes the item draw in the window; the QObject parent makes the window's
    // content item own and delete it.
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        item->setParentItem(window_->contentItem());
        item->setParent(window_->contentItem());
    } else {
        if (log) {
            log(QStringLiteral("floating row failed: ") + component.errorString(), QStringLiteral("player"));
        }
        // Covers both a null root and an object that is no QQuickItem, which nothing else would
        // own.
        delete root;
    }
    // A faded row keeps its place under the panel; the clicks there belong
    // to whatever lies beneath it.
    QObject::connect(&model_, &FloatingControlsModel::visibleChanged, window_.get(), [this] {
        // The window is the connection's context object, so the lambda and its captured `this` are
        // dropped together with the window.
        window_->setFlag(Qt::WindowTransparentForInput, !model_.visible());
        present();
    });
}

QuickFloatingRowWindow::~QuickFloatingRowWindow() = default;

FrameRect QuickFloatingRowWindow::frame() const
{
    return FrameRect::fromQt(QRectF(window_->geometry()), ScreenGeometry::primaryHeight());
}

void QuickFloatingRowWindow::setFrame(const FrameRect& frame)
{
    // toRect() rounds to whole pixels first, so a move that rounds to the present geometry sends
    // nothing to the window system.
    const QRect geometry = frame.toQt(ScreenGeometry::primaryHeight()).toRect();
    if (window_->geometry() != geometry) {
        window_->setGeometry(geometry);
    }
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
    // Compositing is looked at only when a parent is set; without a parent the window is never
    // cut.
    cutToButtons_ = parent && !parent->isComposited();
    present();
}

void QuickFloatingRowWindow::orderFront()
{
    front_ = true;
    present();
    window_->raise();
}

void QuickFloatingRowWindow::orderOut()
{
    front_ = false;
    present();
}

void QuickFloatingRowWindow::present()
{
    // With compositing, a faded row stays mapped and merely lets input through; when cut to its
    // buttons it is hidden instead. So front_ true, cutToButtons_ true and a faded model give a
    // hidden window, while isVisible() still answers true.
    const bool shows = front_ && (!cutToButtons_ || model_.visible());
    // An empty region removes the mask, which gives the whole window back once no cutting is
    // needed. The mask is set before the window is shown, so it does not appear uncut first.
    const QRegion mask = cutToButtons_ && shows ? buttonsRegion() : QRegion();
    if (window_->mask() != mask) {
        window_->setMask(mask);
    }
    if (shows != window_->isVisible()) {
        window_->setVisible(shows);
    }
}

// A pill around the transport glyphs and a disc around the source button,
// where the row's content rests.
QRegion QuickFloatingRowWindow::buttonsRegion() const
{
    // Found by object name, so the names in the QML view must match those used here. A missing
    // button counts as an empty rectangle.
    QQuickItem* content = window_->contentItem()->findChild<QQuickItem*>(QStringLiteral("floatingControlsContent"));
    const auto rectOf = [content](const char* name) {
        QQuickItem* item = content->findChild<QQuickItem*>(QString::fromLatin1(name));
        return item ? item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    // Without the content item, as after a failed load, the whole window area is kept. This check
    // must come before the first call of rectOf, which dereferences content.
    if (!content) {
        return QRegion(window_->contentItem()->boundingRect().toRect());
    }
    const QRectF transport = rectOf("floatingPreviousButton").united(rectOf("floatingNextButton"));
    // Glyphs from x 50 to 150 centred on y 30 give a pill from x 44 to 156 and y 10 to 50; the
    // radius of 20 is half its height, so the ends are half circles.
    const QRectF pill(transport.left() - 6, transport.center().y() - 20, transport.width() + 12, 40);
    const QRect source = rectOf("floatingSourceSwitcher").adjusted(-3, -3, 3, 3).toRect();
    QPainterPath pillShape;
    pillShape.addRoundedRect(pill, 20, 20);
    return QRegion(pillShape.toFillPolygon().toPolygon()).united(QRegion(source, QRegion::Ellipse));
}

} // namespace larkspin
