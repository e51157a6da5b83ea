#include "ui/desktoplyrics/X11DesktopStageWindow.h"

#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/X11WindowManagerHints.h"
#include "platform/linux/X11WindowShapes.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/desktoplyrics/X11StageRequests.h"
#include "ui/chrome/SeeThroughWindow.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>


namespace larkspin {

namespace WindowPolicy = DesktopStageWindowPolicy;

namespace {

QRect onScreen(const FrameRect& frame)
{
    return frame.toQt(ScreenGeometry::primaryHeight()).toRect();
}

} // namespace

X11DesktopStageWindow::X11DesktopStageWindow(std::uint32_t displayID, const FrameRect& frame, Clock& clock,
                                             Layering layering)
    : displayID_(displayID)
    , clock_(clock)
    , layering_(layering)
    , window_(std::make_unique<QQuickWindow>())
    , glide_(clock, frame, [this](const FrameRect& at) { moveTo(at); })
{
    // An empty input shape, so clicks reach what lies below; never focused.
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                            | Qt::WindowDoesNotAcceptFocus;
    if (layering_ == Layering::belowWindows) {
        // Managed and kept below (_NET_WM_STATE_BELOW): every ordinary
        // window, and every menu, tooltip or locker another program puts up,
        // stays over it however the windows are stacked later.
        flags |= Qt::WindowStaysOnBottomHint;
        // Shown, it is not made the active window (_NET_WM_USER_TIME 0).
        window_->setProperty("_q_showWithoutActivating", true);
    } else {
        // Unmanaged (override-redirect), so no window manager frames or moves it.
        flags |= Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint;
    }
    window_->setFlags(flags);
    makeSeeThrough(*window_);
    window_->setTitle(QString());
    // Set by hand, the position goes to a window manager as the user's
    // (USPosition), which it leaves as it is.
    window_->setGeometry(onScreen(frame));
    window_->installEventFilter(this);
}

X11DesktopStageWindow::~X11DesktopStageWindow()
{
    window_->removeEventFilter(this);
}

void X11DesktopStageWindow::place(const FrameRect& frame, double, bool glide)
{
    // Qt draws at each screen's device pixel ratio by itself: the scale
    // asks nothing of the window.
    glide_.place(frame, glide);
    fitHosted();
}

void X11DesktopStageWindow::moveTo(const FrameRect& frame)
{
    window_->setGeometry(onScreen(frame));
    // The cut-outs stay where the other windows are.
    applyShape();
}

void X11DesktopStageWindow::orderFrontRegardless()
{
    if (!orderedIn_) {
        orderedIn_ = true;
        // Ordered out but still mapped, no new exposure comes: what shows
        // of it is known already.
        exposedSinceOrderedIn_ = window_->isVisible() && window_->isExposed();
    }
    // A closed window comes back with its shape.
    window_->create();
    xcb_connection_t* connection = qtX11Connection();
    if (layering_ == Layering::belowWindows && connection && !window_->isVisible()) {
        // Withdrawn, the window may have lost its states to the window manager.
        X11WindowManagerHints::keepOnEveryWorkspaceAndOutOfLists(connection, std::uint32_t(window_->winId()));
    }
    applyShape();
    window_->contentItem()->setVisible(true);
    window_->show();
    raise();
    updateOcclusion();
}

void X11DesktopStageWindow::orderOut()
{
    orderedIn_ = false;
    if (WindowPolicy::staysMappedOrderedOut(layering_)) {
        // Mapped, it keeps its place among the other windows: one clear
        // frame, and then nothing for the compositor to draw again.
        window_->contentItem()->setVisible(false);
    } else {
        inputShapeSinceMapped_ = false;
        window_->hide();
    }
    updateOcclusion();
}

void X11DesktopStageWindow::close()
{
    orderOut();
    glide_.stop();
    window_->destroy();
    appliedShape_.reset();
    inputShapeSinceMapped_ = false;
}

quint64 X11DesktopStageWindow::windowNumber() const
{
    return quint64(window_->winId());
}

QString X11DesktopStageWindow::level() const
{
    return WindowPolicy::levelName(layering_);
}

void X11DesktopStageWindow::setCutOuts(const QList<FrameRect>& frames)
{
    // Below them, the other windows show over the stage by themselves.
    if (layering_ == Layering::belowWindows) {
        return;
    }
    cutOuts_ = frames;
    applyShape();
}

void X11DesktopStageWindow::applyShape()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !window_->handle() || layering_ == Layering::belowWindows) {
        return;
    }
    std::optional<QRegion> wanted;
    if (!cutOuts_.isEmpty()) {
        const double primaryHeight = ScreenGeometry::primaryHeight();
        QList<QRect> covered;
        for (const FrameRect& f : cutOuts_) {
            covered.append(f.toQt(primaryHeight).toAlignedRect());
        }
        wanted = WindowPolicy::shape(onScreen(glide_.shown()), covered);
    }
    if (wanted == appliedShape_) {
        return;
    }
    X11WindowShapes::setShape(connection, std::uint32_t(window_->winId()), X11WindowShapes::Kind::bounding, wanted);
    appliedShape_ = wanted;
    if (window_->isVisible()) {
        X11StageRequests::moveThereAndBack(connection, std::uint32_t(window_->winId()), window_->position());
    }
}

void X11DesktopStageWindow::host(QQuickItem& item)
{
    item.setParentItem(window_->contentItem());
    fitHosted();
}

void X11DesktopStageWindow::fitHosted()
{
    const QSizeF size(glide_.target().width, glide_.target().height);
    for (QQuickItem* item : window_->contentItem()->childItems()) {
        item->setPosition(QPointF(0, 0));
        item->setSize(size);
    }
}

void X11DesktopStageWindow::raise()
{
    if (layering_ == Layering::aboveWithCutOuts) {
        window_->raise();
    }
}

void X11DesktopStageWindow::applyInputShape()
{
    xcb_connection_t* connection = qtX11Connection();
    if (inputShapeSinceMapped_ || !connection || layering_ != Layering::belowWindows) {
        return;
    }
    inputShapeSinceMapped_ = true;
    // Qt empties the input shape before the window maps, when a window
    // manager does not look at it yet (openbox's frame then takes every
    // click over the stage); given again once the window shows, the change
    // is announced to the window manager, whose frame follows it.
    X11WindowShapes::setShape(connection, std::uint32_t(window_->winId()), X11WindowShapes::Kind::input, QRegion());
}

bool X11DesktopStageWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_.get() && event->type() == QEvent::Expose) {
        // Qt has taken the window's new exposure by the time it delivers
        // the event.
        if (window_->isExposed()) {
            exposedSinceOrderedIn_ = true;
            applyInputShape();
        }
        updateOcclusion();
    }
    return DesktopStageWindow::eventFilter(watched, event);
}

void X11DesktopStageWindow::updateOcclusion()
{
    const bool occluded = orderedIn_ && exposedSinceOrderedIn_ && !window_->isExposed();
    if (occluded != occluded_) {
        occluded_ = occluded;
        emit occlusionChanged();
    }
}

} // namespace larkspin
