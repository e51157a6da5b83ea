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
    hanging_ = hanging.has_value();
    if (!hanging) {
        // Floating: an ordinary window again, which Qt gives its own role.
        if (layer.isShown()) {
            layer.hide();
        }
        panel.setFlag(Qt::BypassWindowManagerHint, false);
        WindowPanelSurface().show(panel, hanging);
        return;
    }
    if (panel.isVisible() && !layer.isShown()) {
        // Shown floating a moment ago: made anew as a layer.
        panel.hide();
    }
    QScreen* screen = QGuiApplication::screenAt(hanging->tray);
    if (!screen) {
        screen = panel.screen() ? panel.screen() : QGuiApplication::primaryScreen();
    }
    const QRect output = screen ? screen->geometry() : hanging->frame;
    layer.placeOn(screen, Policy::hungFromTray(QRect(hanging->frame.topLeft(), panel.size()), output, hanging->tray,
                                               trayGap, edgeInset));
    if (!layer.show()) {
        // The compositor would not take the layer: an ordinary window is
        // still a panel.
        panel.setFlag(Qt::BypassWindowManagerHint, false);
        WindowPanelSurface().show(panel, std::nullopt);
        return;
    }
    panel.requestActivate();
}

void WaylandPanelSurface::follow()
{
    if (!panel_ || !layer_ || !layer_->isShown() || !hanging_) {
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
