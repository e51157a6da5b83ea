/*
 * Shows a frameless Qt Quick window as a Wayland layer surface. Frame changes go through ease_,
 * whose callback is moveTo; a new input region calls moveTo directly. So moveTo is the one place
 * that picks the output, builds the placement, hands it to the layer and refits the hosted pill.
 */
#include "ui/notch/WaylandNotchWindow.h"

#include "platform/linux/LayerPlacementPolicy.h"
#include "platform/linux/WaylandLayerSurface.h"
#include "ui/notch/NotchWindowPolicy.h"
#include "ui/chrome/SeeThroughWindow.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>


namespace larkspin {

WaylandNotchWindow::WaylandNotchWindow(Clock& clock, const QRectF& initial, Shape shape,
                                       std::function<void(const QString& line)> log)
    : clock_(clock)
    , window_(std::make_unique<QQuickWindow>())
    , ease_(clock, initial, [this](const QRectF& at) { moveTo(at); })
    , shape_(shape)
{
    // No role of Qt's: the layer gives the surface its place.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint
                            | Qt::WindowDoesNotAcceptFocus;
    if (shape_ == Shape::seeThrough) {
        flags |= Qt::WindowTransparentForInput;
    }
    window_->setFlags(flags);
    makeSeeThrough(*window_);
    window_->setTitle(QString());
    window_->setGeometry(initial.toRect());
    layer_ = std::make_unique<WaylandLayerSurface>(
        *window_, shape_ == Shape::seeThrough ? QStringLiteral("larkspin-notch-seasonal") : QStringLiteral("larkspin-notch"),
        std::move(log));
    // moveTo uses layer_, so this first placement has to wait until the layer exists.
    moveTo(initial);
}

WaylandNotchWindow::~WaylandNotchWindow()
{
    // The layer role goes first; the pill then goes before its window.
    layer_.reset();
}

bool WaylandNotchWindow::isVisible() const
{
    return window_->isVisible();
}

void WaylandNotchWindow::setFrame(const QRectF& frame, bool animated)
{
    ease_.setFrame(frame, animated);
}

void WaylandNotchWindow::moveTo(const QRectF& frame)
{
    const QRect rect = frame.toRect();
    // The frame's centre decides the output. A centre on no screen falls back to the primary one,
    // and with no screen at all the frame stands in as its own output.
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect output = screen ? screen->geometry() : rect;
    namespace Policy = LayerPlacementPolicy;
    Policy::Placement placement = Policy::pinnedAt(rect, output, Policy::Layer::top);
    // Moved out of the strip the desktop's panel keeps, so under it.
    placement.exclusiveZone = 0;
    placement.keyboard = Policy::Keyboard::none;
    placement.takesPointer = shape_ == Shape::cut;
    // Placements are built afresh on each move, so the stored region has to be put in again each
    // time. Until one is set, pointerArea stays as pinnedAt left it.
    if (inputRegion_) {
        placement.pointerArea = inputRegion_->toAlignedRect();
    }
    layer_->placeOn(screen, placement);
    hosted_.fit(ease_.shown().size());
}

void WaylandNotchWindow::orderFront()
{
    layer_->show();
}

void WaylandNotchWindow::setInputRegion(const QRectF& region)
{
    inputRegion_ = region;
    // Places the window again at the frame shown now, not at the target, so a region change during
    // an animation does not make it jump to the end.
    moveTo(ease_.shown());
}

void WaylandNotchWindow::host(QQuickItem* item)
{
    hosted_.host(item, *window_, ease_.shown().size());
}

bool WaylandNotchWindow::owns(const QWindow* window) const
{
    // A null pointer never matches.
    return window && window == static_cast<const QWindow*>(window_.get());
}

} // namespace larkspin
