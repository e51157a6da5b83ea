#include "ui/notch/X11NotchWindow.h"

#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/X11WindowManagerHints.h"
#include "platform/linux/X11WindowShapes.h"
#include "ui/notch/NotchWindowPolicy.h"
#include "ui/chrome/SeeThroughWindow.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <xcb/xcb.h>


namespace larkspin {

X11NotchWindow::X11NotchWindow(Clock& clock, const QRectF& initial, Shape shape)
    : clock_(clock)
    , window_(std::make_unique<QQuickWindow>())
    , ease_(clock, initial, [this](const QRectF& at) { moveTo(at); })
    , shape_(shape)
{
    // Managed, so that the window manager keeps it on every workspace and
    // above the others; a tool window, so that it stays out of window lists.
    // A see-through layer is left to itself instead: the window manager's
    // frame around it follows its drawn shape but not its empty input shape,
    // so it would take every click over its whole rectangle.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    if (shape_ == Shape::seeThrough) {
        flags |= Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput;
    }
    window_->setFlags(flags);
    // Shown, it is not made the active window (_NET_WM_USER_TIME 0).
    window_->setProperty("_q_showWithoutActivating", true);
    makeSeeThrough(*window_);
    window_->setTitle(QString());
    // Set by hand, the position goes to the window manager as the user's
    // (USPosition), which it leaves as it is.
    window_->setGeometry(initial.toRect());
}

X11NotchWindow::~X11NotchWindow() = default;

bool X11NotchWindow::isVisible() const
{
    return window_->isVisible();
}

void X11NotchWindow::setFrame(const QRectF& frame, bool animated)
{
    ease_.setFrame(frame, animated);
}

void X11NotchWindow::moveTo(const QRectF& frame)
{
    window_->setGeometry(frame.toRect());
    hosted_.fit(ease_.shown().size());
    applyShapes();
}

void X11NotchWindow::orderFront()
{
    window_->create();
    applyDesktopHints();
    applyShapes();
    window_->show();
    window_->raise();
}

void X11NotchWindow::setInputRegion(const QRectF& region)
{
    inputRegion_ = region;
    applyShapes();
}

void X11NotchWindow::applyDesktopHints()
{
    xcb_connection_t* connection = qtX11Connection();
    if (hintsApplied_ || !connection || !window_->handle()) {
        return;
    }
    hintsApplied_ = true;
    X11WindowManagerHints::keepOnEveryWorkspaceAndOutOfLists(connection, std::uint32_t(window_->winId()));
}

void X11NotchWindow::applyShapes()
{
    shapesPending_ = false;
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !window_->handle() || !inputRegion_) {
        return;
    }
    const double ratio = window_->devicePixelRatio();
    QRegion input = NotchWindowPolicy::inputShape(*inputRegion_, ease_.shown().size(), ratio);
    QRegion visible = shape_ == Shape::seeThrough
                          ? NotchWindowPolicy::inputShape(QRectF(QPointF(), ease_.shown().size()), ease_.shown().size(), ratio)
                          : input;
    if (pill_) {
        const QRectF drawn = pill_->mapRectToScene(QRectF(0, 0, pill_->width(), pill_->height()));
        visible = NotchWindowPolicy::pillShape(drawn, pill_->property("shownTopRadius").toDouble(),
                                               pill_->property("shownCornerRadius").toDouble(), ratio);
        input &= visible;
    }
    const auto id = std::uint32_t(window_->winId());
    X11WindowShapes::setShape(connection, id, X11WindowShapes::Kind::input, input);
    X11WindowShapes::setShape(connection, id, X11WindowShapes::Kind::bounding, visible);
}

void X11NotchWindow::pillMoved()
{
    if (shapesPending_) {
        return;
    }
    shapesPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        if (shapesPending_) {
            applyShapes();
        }
    }, Qt::QueuedConnection);
}

void X11NotchWindow::host(QQuickItem* item)
{
    hosted_.host(item, *window_, ease_.shown().size());
    pill_ = item->findChild<QQuickItem*>(QStringLiteral("notchPill"));
    if (pill_) {
        for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                            &QQuickItem::heightChanged, &QQuickItem::scaleChanged}) {
            connect(pill_, signal, this, &X11NotchWindow::pillMoved);
        }
        const QMetaObject* meta = pill_->metaObject();
        const QMetaMethod moved = metaObject()->method(metaObject()->indexOfSlot("pillMoved()"));
        for (const char* name : {"shownTopRadius", "shownCornerRadius"}) {
            const QMetaProperty radius = meta->property(meta->indexOfProperty(name));
            if (radius.hasNotifySignal()) {
                connect(pill_, radius.notifySignal(), this, moved);
            }
        }
    }
}

bool X11NotchWindow::owns(const QWindow* window) const
{
    return window && window == static_cast<const QWindow*>(window_.get());
}

} // namespace larkspin
