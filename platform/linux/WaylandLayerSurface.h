#pragma once

#include "platform/linux/LayerPlacementPolicy.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

class QScreen;
class QWindow;
struct wl_surface;
struct zwlr_layer_surface_v1;

namespace larkspin {

// The desktop's layers on a Wayland session, reached over Qt's own
// connection to the compositor.
namespace WaylandLayerShell {

// Before the application is made: windows that bypass the window manager
// (Qt::BypassWindowManagerHint) then come without a shell surface of Qt's,
// so that a layer can take their surface. Only Qt's Wayland client reads it.
void prepareBeforeApplication();

// Empty when this session's compositor gives surfaces a place among the
// desktop's layers, else why not ("not a Wayland session", "the
// compositor offers no desktop layers").
QString unavailableReason();

} // namespace WaylandLayerShell

// One window's surface as a layer of the desktop. The window carries
// Qt::BypassWindowManagerHint, so Qt gives it no role, and it is shown and
// hidden through here only: Qt makes a new surface at every show, which must
// take its role and the compositor's first configure before Qt's first
// frame. The compositor's sizes reach the window as resizes. Main thread.
class WaylandLayerSurface final : public QObject {
    Q_OBJECT
public:
    using Placement = LayerPlacementPolicy::Placement;
    using Log = std::function<void(const QString& line)>;

    // scope names what the surface is for ("larkspin-stage"); log takes
    // what goes wrong.
    WaylandLayerSurface(QWindow& window, QString scope, Log log = {});
    ~WaylandLayerSurface() override;

    // Takes effect at once on a shown surface, else at the next show. A
    // placement the compositor would refuse is left out (and logged).
    void setPlacement(const Placement& placement);
    const Placement& placement() const { return placement_; }
    // The output the surface goes to at its next show; none lets the
    // compositor choose.
    void setScreen(QScreen* screen);
    // The placement on that output, the window sized to it: a shown surface
    // changing outputs is made anew there, as a layer stays on the output it
    // was made for.
    void placeOn(QScreen* screen, const Placement& placement);

    // Shows the window as a layer. False (and the window stays hidden) when
    // the desktop has no layers or the surface could not take the role.
    bool show();
    void hide();
    bool isShown() const { return layer_ != nullptr; }
    // The size of the compositor's last configure, empty before one.
    QSize configuredSize() const { return configured_; }

    // The compositor's events on the layer, with this object as their data.
    static void onConfigureThunk(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                                 uint32_t height);
    static void onClosedThunk(void* data, zwlr_layer_surface_v1* layer);

signals:
    // The compositor asked for this size (also at the first show).
    void configured(QSize size);
    // The compositor took the surface away (its output went).
    void closed();

private:
    void send(const Placement& placement, bool all);
    void destroyLayer();
    void log(const QString& line) const;


    QWindow& window_;
    QString scope_;
    Log log_;
    Placement placement_;
    QPointer<QScreen> screen_;
    zwlr_layer_surface_v1* layer_ = nullptr;
    wl_surface* surface_ = nullptr;
    QSize configured_;
};

} // namespace larkspin
