/*
 * Gives a Qt window's wl_surface the layer-shell role, so the compositor places it among the
 * desktop's layers. The shell is bound once over Qt's connection and shared by the surfaces here.
 * show() lets Qt make the surface, attaches the role, sends the whole placement, commits and waits
 * for the first configure; later placements send only what changed. Compositor events come back
 * through the two thunks, which resize or hide the window. The role object must go before the
 * window hides, because hiding ends the wl_surface it sits on.
 */
#include "platform/linux/WaylandLayerSurface.h"

#include "layer-shell-unstable-v1-client.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

namespace larkspin {

namespace Policy = LayerPlacementPolicy;

namespace {

// The newest version whose requests we send (on-demand keyboard focus came
// with 4).
constexpr uint32_t kNewestVersion = 4;

// The compositor's layer shell on Qt's connection, bound at the first
// question and kept for the process: the global never goes while the
// connection lives.
struct Shell {
    // Display and compositor are borrowed from Qt and are not destroyed here; the compositor is
    // needed to make input regions.
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    zwlr_layer_shell_v1* layers = nullptr;
    // The version bound, not the one announced; requests that came later than version 1 are chosen
    // by it.
    uint32_t version = 0;
};

// Null unless the platform name is exactly "wayland"; shell() and show() both stop on that.
QPlatformNativeInterface* native()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        return nullptr;
    }
    return QGuiApplication::platformNativeInterface();
}

// Runs once for each global during the round trip in shell(), and the first layer shell announced
// is kept. Binding above the announced version is a protocol error, hence the minimum: a
// compositor offering 5 is bound at 4, one offering 3 at 3.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* shell = static_cast<Shell*>(data);
    if (!shell->layers && std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        shell->version = std::min(version, kNewestVersion);
        shell->layers = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, shell->version));
    }
}

// libwayland aborts on an event whose listener entry is null, so this has to exist although it
// does nothing.
void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemoved};

const Shell& shell()
{
    // Whatever the first call finds stays for the process, an empty Shell included, so the first
    // call must come after the application has connected.
    static const Shell bound = [] {
        Shell s;
        QPlatformNativeInterface* n = native();
        if (!n) {
            return s;
        }
        s.display = static_cast<wl_display*>(n->nativeResourceForIntegration("wl_display"));
        s.compositor = static_cast<wl_compositor*>(n->nativeResourceForIntegration("compositor"));
        if (!s.display || !s.compositor) {
            return s;
        }
        wl_registry* registry = wl_display_get_registry(s.display);
        wl_registry_add_listener(registry, &kRegistryListener, &s);
        // The globals are announced in answer to the registry request.
        wl_display_roundtrip(s.display);
        // The listener writes through the address of a local, so the registry must go before the
        // lambda returns. The layer shell bound from it lives on.
        wl_registry_destroy(registry);
        return s;
    }();
    return bound;
}

uint32_t wireLayer(Policy::Layer layer)
{
    switch (layer) {
    case Policy::Layer::background:
        return ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
    case Policy::Layer::bottom:
        return ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM;
    case Policy::Layer::top:
        return ZWLR_LAYER_SHELL_V1_LAYER_TOP;
    case Policy::Layer::overlay:
        return ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
    }
    // A value that matches no case is shown on the top layer.
    return ZWLR_LAYER_SHELL_V1_LAYER_TOP;
}

// None stays none in each version; any other wish becomes on-demand at version 4 and exclusive at
// version 3.
uint32_t wireKeyboard(Policy::Keyboard keyboard, uint32_t version)
{
    if (keyboard == Policy::Keyboard::none) {
        return ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
    }
    // Before version 4 the only focus there is takes the whole keyboard.
    return version >= 4 ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                        : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
}

// The entries follow the protocol's event order: configure, then closed.
const zwlr_layer_surface_v1_listener kLayerListener{&WaylandLayerSurface::onConfigureThunk,
                                                     &WaylandLayerSurface::onClosedThunk};

} // namespace

namespace WaylandLayerShell {

void prepareBeforeApplication()
{
    qputenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1");
}

QString unavailableReason()
{
    // Asked before shell(), so that a question put off Wayland does not fix an empty Shell for the
    // rest of the process.
    if (!native()) {
        return QStringLiteral("not a Wayland session");
    }
    if (!shell().layers) {
        return QStringLiteral("the compositor offers no desktop layers");
    }
    return {};
}

} // namespace WaylandLayerShell

WaylandLayerSurface::WaylandLayerSurface(QWindow& window, QString scope, Log log)
    : window_(window)
    , scope_(std::move(scope))
    , log_(std::move(log))
{
}

WaylandLayerSurface::~WaylandLayerSurface()
{
    // Only the role is taken down: the window belongs to the caller and is not hidden here.
    destroyLayer();
}

void WaylandLayerSurface::setPlacement(const Placement& placement)
{
    // A protocol error would end the whole connection, and every window of the application with
    // it, so a refused placement changes neither placement_ nor the surface.
    if (const QString refusal = Policy::refusal(placement); !refusal.isEmpty()) {
        log(QStringLiteral("layer %1: placement left out: %2").arg(scope_, refusal));
        return;
    }
    if (placement == placement_) {
        return;
    }
    // send() compares against the old placement, while show() reads the new one from placement_,
    // so both are needed from here on.
    const Placement before = placement_;
    placement_ = placement;
    if (layer_) {
        // The request to change layers came with version 2. The new show() sends the whole
        // placement, so there is nothing left to send after it.
        if (before.layer != placement.layer && shell().version < 2) {
            // Moved between layers only by making the surface anew.
            hide();
            show();
            return;
        }
        send(before, false);
        // The requests in send() are only pending until a commit, which applies them together.
        wl_surface_commit(surface_);
    }
}

void WaylandLayerSurface::setScreen(QScreen* screen)
{
    screen_ = screen;
}

void WaylandLayerSurface::placeOn(QScreen* screen, const Placement& placement)
{
    // A null screen never counts as moving: a shown surface stays where it is, and the choice is
    // left to the compositor at the next show.
    const bool moving = screen && screen != window_.screen();
    // Read before hide(), which makes isShown() false.
    const bool shown = isShown();
    if (moving) {
        // With the layer gone, setPlacement() below only stores the placement, and show() then
        // sends it whole on the new output.
        hide();
        window_.setScreen(screen);
    }
    setScreen(screen);
    setPlacement(placement);
    // A size with a zero side, such as 0 x 40, leaves that side to the compositor, so the window
    // waits for the configure to size it.
    if (!placement.size.isEmpty()) {
        window_.resize(placement.size);
    }
    if (moving && shown) {
        show();
    }
}

bool WaylandLayerSurface::show()
{
    const Shell& s = shell();
    QPlatformNativeInterface* n = native();
    if (!s.layers || !n) {
        return false;
    }
    // Already shown counts as success, and nothing is sent again.
    if (layer_) {
        return true;
    }
    // Qt makes the window's surface as the window shows, and draws into it
    // only when the event loop next turns: the role and the compositor's
    // first configure come in between.
    window_.setFlag(Qt::BypassWindowManagerHint, true);
    window_.show();
    surface_ = static_cast<wl_surface*>(n->nativeResourceForWindow("surface", &window_));
    if (!surface_) {
        log(QStringLiteral("layer %1: the window has no surface").arg(scope_));
        window_.hide();
        return false;
    }
    wl_output* output = screen_ ? static_cast<wl_output*>(n->nativeResourceForScreen("output", screen_)) : nullptr;
    const QByteArray scope = scope_.toUtf8();
    layer_ = zwlr_layer_shell_v1_get_layer_surface(s.layers, surface_, output, wireLayer(placement_.layer),
                                                   scope.constData());
    // Must be in place before events are next dispatched, or the first configure would go unheard.
    zwlr_layer_surface_v1_add_listener(layer_, &kLayerListener, this);
    send(placement_, true);
    // This first commit must carry no buffer: it asks for the configure, and attaching a frame
    // before that arrives is a protocol error.
    wl_surface_commit(surface_);
    // Cleared so that a size left from an earlier show cannot pass for an answer in the check
    // below.
    configured_ = QSize();
    // Qt's first frame must wait for the first configure; a connection the
    // compositor has closed answers at once.
    wl_display_roundtrip(s.display);
    // Both thunks can run inside the round trip: a configure fills configured_, while a closed
    // event has already hidden the window and cleared layer_.
    if (!layer_ || configured_.isEmpty()) {
        log(QStringLiteral("layer %1: the compositor gave the surface no size").arg(scope_));
        hide();
        return false;
    }
    return true;
}

void WaylandLayerSurface::hide()
{
    // The protocol wants the role object destroyed before its wl_surface, which goes as Qt hides
    // the window. Calling this on a hidden surface is harmless.
    destroyLayer();
    window_.hide();
}

void WaylandLayerSurface::destroyLayer()
{
    if (layer_) {
        zwlr_layer_surface_v1_destroy(layer_);
        layer_ = nullptr;
    }
    // The wl_surface is Qt's to destroy, so the pointer is only dropped.
    surface_ = nullptr;
}

// Sends the fields of placement_ that differ from before, or with all set every field whatever
// before holds. Needs a live layer_, and the caller must commit.
void WaylandLayerSurface::send(const Placement& before, bool all)
{
    const Placement& p = placement_;
    const uint32_t version = shell().version;
    // Left out when all is set, since the layer was already given when the layer surface was made.
    if (!all && before.layer != p.layer) {
        zwlr_layer_surface_v1_set_layer(layer_, wireLayer(p.layer));
    }
    if (all || before.size != p.size) {
        zwlr_layer_surface_v1_set_size(layer_, uint32_t(p.size.width()), uint32_t(p.size.height()));
    }
    if (all || before.anchors != p.anchors) {
        // The flags go out unconverted, so their bits must equal the protocol's anchor bits.
        zwlr_layer_surface_v1_set_anchor(layer_, uint32_t(p.anchors.toInt()));
    }
    if (all || before.margins != p.margins) {
        // The protocol's order is top, right, bottom, left, whereas QMargins starts with the left.
        zwlr_layer_surface_v1_set_margin(layer_, p.margins.top(), p.margins.right(), p.margins.bottom(),
                                         p.margins.left());
    }
    if (all || before.exclusiveZone != p.exclusiveZone) {
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, p.exclusiveZone);
    }
    if (all || before.keyboard != p.keyboard) {
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, wireKeyboard(p.keyboard, version));
    }
    if (all || before.takesPointer != p.takesPointer || before.pointerArea != p.pointerArea) {
        // A null region means the whole surface takes the pointer. Otherwise a region is made:
        // with the pointer area in it, only that rectangle takes the pointer; left empty, clicks
        // fall through to what lies below.
        if (p.takesPointer && !p.pointerArea) {
            wl_surface_set_input_region(surface_, nullptr);
        } else {
            wl_region* area = wl_compositor_create_region(shell().compositor);
            if (p.takesPointer) {
                const QRect& r = *p.pointerArea;
                wl_region_add(area, r.x(), r.y(), r.width(), r.height());
            }
            wl_surface_set_input_region(surface_, area);
            // The surface copied the region when it was set, so it can go at once.
            wl_region_destroy(area);
        }
    }
}

void WaylandLayerSurface::onConfigureThunk(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                                           uint32_t height)
{
    auto* self = static_cast<WaylandLayerSurface*>(data);
    // Must precede the next commit, which the compositor then takes as drawn for this serial.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // Zero leaves that side to us: the size asked for.
    const QSize size(width ? int(width) : self->placement_.size.width(),
                     height ? int(height) : self->placement_.size.height());
    // A configure of 1920 x 0 for a placement 40 high gives 1920 x 40. Stored before the resize
    // and the signal, so that handlers of either read the new size.
    self->configured_ = size;
    if (self->window_.size() != size) {
        self->window_.resize(size);
    }
    emit self->configured(size);
}

void WaylandLayerSurface::onClosedThunk(void* data, zwlr_layer_surface_v1*)
{
    auto* self = static_cast<WaylandLayerSurface*>(data);
    // Hidden before the signal, so a handler sees isShown() false and may call show() again.
    self->hide();
    emit self->closed();
}

void WaylandLayerSurface::log(const QString& line) const
{
    // Calling an empty std::function throws, and the constructor's default log is empty.
    if (log_) {
        log_(line);
    }
}

} // namespace larkspin
