#include "ui/chrome/WaylandPanelSurface.h"

#include "platform/linux/LayerPlacementPolicy.h"
#include "platform/linux/WaylandLayerSurface.h"
#include "ui/chrome/FloatingPanel.h"

#include <QGuiApplication>
#include <QScreen>

namespace larkspin {

namespace Policy = LayerPlacementPolicy;

WaylandPanelSurface::WaylandPanelSurface(std::function<void(const QString& line)> log)
    : log_(std::move(log))
{
}

WaylandPanelSurface::~WaylandPanelSurface()
{
    for (const auto& c : connections_) {
        disconnect(c);
    }
}

WaylandLayerSurface& WaylandPanelSurface::layerFor(FloatingPanel& panel)
{
    if (panel_ != &panel || !layer_) {
        for (const auto& c : connections_) {
            disconnect(c);
        }
        connections_.clear();
        panel_ = &panel;
        layer_ = std::make_unique<WaylandLayerSurface>(panel, QStringLiteral("larkspin-panel"), log_);
        // The controller sizes and places the window by its frame; the layer
        // follows while it shows.
        for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged}) {
            connections_.push_back(connect(&panel, signal, this, [this] { follow(); }));
        }
        connections_.push_back(connect(&panel, &QObject::destroyed, this, [this] { layer_.reset(); }));
    }
    return *layer_;
}

void WaylandPanelSurface::show(FloatingPanel& panel, std::optional<Hanging> hanging)
{
    WaylandLayerSurface& layer = layerFor(panel);
    if (panel.isVisible() && !layer.isShown()) {
        // Shown as an ordinary window a moment ago: made anew as a layer.
        panel.hide();
    }
    // A compositor gives an ordinary window the place it likes (a tiling one
    // the whole screen), so the floating panel is a layer too, at the top
    // centre, where it opens at launch; Wayland lets no client move it by
    // dragging, so it is not offered.
    QScreen* screen = hanging ? QGuiApplication::screenAt(hanging->tray) : nullptr;
    if (!screen) {
        screen = panel.screen() ? panel.screen() : QGuiApplication::primaryScreen();
    }
    if (hanging) {
        const QRect output = screen ? screen->geometry() : hanging->frame;
        layer.placeOn(screen, Policy::hungFromTray(QRect(hanging->frame.topLeft(), panel.size()), output,
                                                   hanging->tray, trayGap, edgeInset));
    } else {
        layer.placeOn(screen, Policy::floatingAtTopCentre(panel.size(), trayGap));
    }
    if (!layer.show()) {
        // The compositor would not take the layer: an ordinary window is
        // still a panel.
        panel.setFlag(Qt::BypassWindowManagerHint, false);
        WindowPanelSurface().show(panel, std::nullopt);
        return;
    }
    panel.setMovable(false);
    panel.requestActivate();
}

void WaylandPanelSurface::follow()
{
    if (!panel_ || !layer_ || !layer_->isShown()) {
        return;
    }
    // Only the size: the window reports no place of its own, and the layer
    // keeps its corner.
    Policy::Placement placement = layer_->placement();
    placement.size = panel_->size();
    layer_->setPlacement(placement);
}

void WaylandPanelSurface::releaseKeyboard(FloatingPanel& panel)
{
    if (panel_ != &panel || !layer_ || !layer_->isShown()) {
        return;
    }
    Policy::Placement placement = layer_->placement();
    placement.keyboard = Policy::Keyboard::none;
    layer_->setPlacement(placement);
}

void WaylandPanelSurface::hide(FloatingPanel& panel)
{
    if (panel_ == &panel && layer_ && layer_->isShown()) {
        layer_->hide();
        return;
    }
    panel.hide();
}

} // namespace larkspin
