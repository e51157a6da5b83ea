#pragma once

#include "ui/chrome/PanelSurface.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QString;

namespace larkspin {

class WaylandLayerSurface;

// The panel on a Wayland desktop with the desktop's layers. Hanging from the
// tray it is a surface on the top layer, held to the edge and corner of the
// output the tray lies at, just off the desktop's panel, and takes the
// keyboard only while it shows. Floating it is a surface on the top layer
// too, at the top centre under the desktop's panel (an ordinary window would
// be placed, or tiled, as the compositor likes), and it cannot be dragged.
// Its size follows the window's while it shows; its place is the planned
// frame's: a window without a shell surface of Qt's keeps no place of its own.
class WaylandPanelSurface final : public QObject, public PanelSurface {
    Q_OBJECT
public:
    // Off the desktop's panel, and off the output's other edges.
    static constexpr int trayGap = 6;
    static constexpr int edgeInset = 8;

    explicit WaylandPanelSurface(std::function<void(const QString& line)> log = {});
    ~WaylandPanelSurface() override;

    void show(FloatingPanel& panel, std::optional<Hanging> hanging) override;
    void releaseKeyboard(FloatingPanel& panel) override;
    void hide(FloatingPanel& panel) override;

private:
    // The layer for this window, made anew for a window built anew.
    WaylandLayerSurface& layerFor(FloatingPanel& panel);
    void follow();

    std::function<void(const QString& line)> log_;
    QPointer<FloatingPanel> panel_;
    std::unique_ptr<WaylandLayerSurface> layer_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace larkspin
