/*
 * Keeps one stage's surface on the desktop's bottom layer. Placements go through glide_, which
 * hands frames to moveTo, and moveTo turns them into layer placements, while the hosted items take
 * the size of the glide's end at once. Showing goes through the layer; ordering out only hides the
 * content item, and close() is what hides the layer and destroys the native window.
 */
#include "ui/desktoplyrics/WaylandDesktopStageWindow.h"

#include "platform/linux/LayerPlacementPolicy.h"
#include "platform/linux/WaylandLayerSurface.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/chrome/SeeThroughWindow.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>


namespace larkspin {

namespace {

QRect inDesktopCoordinates(const FrameRect& frame)
{
    return frame.toQt(ScreenGeometry::primaryHeight()).toRect();
}

} // namespace

WaylandDesktopStageWindow::WaylandDesktopStageWindow(std::uint32_t displayID, const FrameRect& frame, Clock& clock,
                                                     std::function<void(const QString& line)> log)
    : displayID_(displayID)
    , window_(std::make_unique<QQuickWindow>())
    , glide_(clock, frame, [this](const FrameRect& at) { moveTo(at); })
{
    // No role of Qt's: the layer gives the surface its place.
    window_->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint
                      | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    makeSeeThrough(*window_);
    window_->setTitle(QString());
    window_->setGeometry(inDesktopCoordinates(frame));
    // layer_ is null up to here and moveTo goes through it, so the first placement has to follow
    // this line.
    layer_ = std::make_unique<WaylandLayerSurface>(*window_, QStringLiteral("larkspin-stage"), std::move(log));
    moveTo(frame);
}

WaylandDesktopStageWindow::~WaylandDesktopStageWindow()
{
    // The layer goes before the window's surface.
    layer_.reset();
}

void WaylandDesktopStageWindow::place(const FrameRect& frame, double, bool glide)
{
    // The target must be set first, since fitHosted reads its size from the glide.
    glide_.place(frame, glide);
    fitHosted();
}

// The output is the screen under the frame's centre, so a stage straddling two screens belongs to
// the one holding its middle. A centre on no screen falls back to the primary one, and with no
// screen at all the frame itself serves as the output.
void WaylandDesktopStageWindow::moveTo(const FrameRect& frame)
{
    const QRect rect = inDesktopCoordinates(frame);
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect output = screen ? screen->geometry() : rect;
    LayerPlacementPolicy::Placement placement =
        LayerPlacementPolicy::pinnedAt(rect, output, LayerPlacementPolicy::Layer::bottom);
    // Set after pinnedAt, so these two hold whatever it chose: the stage takes neither clicks nor
    // keys.
    placement.takesPointer = false;
    placement.keyboard = LayerPlacementPolicy::Keyboard::none;
    layer_->placeOn(screen, placement);
}

void WaylandDesktopStageWindow::orderFrontRegardless()
{
    orderedIn_ = true;
    window_->contentItem()->setVisible(true);
    layer_->show();
}

void WaylandDesktopStageWindow::orderOut()
{
    // On its layer, the stage lies below every window anyway: one clear
    // frame, and then nothing for the compositor to draw again.
    orderedIn_ = false;
    window_->contentItem()->setVisible(false);
}

void WaylandDesktopStageWindow::close()
{
    orderOut();
    // Stopped before the layer hides, because a glide step calls moveTo and would place the layer
    // again.
    glide_.stop();
    layer_->hide();
    window_->destroy();
}

quint64 WaylandDesktopStageWindow::windowNumber() const
{
    // Qt creates the native window here if there is none, so asking after close() makes a new one.
    return quint64(window_->winId());
}

QString WaylandDesktopStageWindow::level() const
{
    return QStringLiteral("bottom-layer");
}

void WaylandDesktopStageWindow::host(QQuickItem& item)
{
    item.setParentItem(window_->contentItem());
    fitHosted();
}

// Sizes come from the glide's target, not from where the window is now, so a running glide does
// not lay the drawing out again at every step.
void WaylandDesktopStageWindow::fitHosted()
{
    const QSizeF size(glide_.target().width, glide_.target().height);
    for (QQuickItem* item : window_->contentItem()->childItems()) {
        item->setPosition(QPointF(0, 0));
        item->setSize(size);
    }
}

} // namespace larkspin
