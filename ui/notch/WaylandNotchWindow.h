#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/notch/NotchEase.h"
#include "ui/notch/NotchHostedPill.h"
#include "ui/notch/NotchWindow.h"


#include <functional>
#include <memory>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace larkspin {

class WaylandLayerSurface;

// The notch window on a Wayland desktop with the desktop's layers: a surface
// on the top layer, above every window, held to the output's top edge and
// moved out of the desktop's own panel's strip by the compositor, so that it
// hangs under that panel. It never takes the keyboard; the pointer reaches it
// only in its input region. The compositor blends its transparent parts, so
// no shape is cut. A see-through window (the seasonal decorations) takes no
// click at all. Main thread only.
class WaylandNotchWindow final : public QObject, public NotchWindow {
    Q_OBJECT
public:
    enum class Shape { cut, seeThrough };
    WaylandNotchWindow(Clock& clock, const QRectF& initial, Shape shape = Shape::cut,
                       std::function<void(const QString& line)> log = {});
    ~WaylandNotchWindow() override;

    // Where the window is going: an animation's end while it runs.
    QRectF frame() const override { return ease_.target(); }
    bool isVisible() const override;
    void setFrame(const QRectF& frame, bool animated) override;
    void orderFront() override;
    void setInputRegion(const QRectF& region) override;
    bool owns(const QWindow* window) const override;

    // Puts the pill's root item into the window, filling it from now on; the
    // window owns it.
    void host(QQuickItem* item);
    QQuickWindow& quickWindow() const { return *window_; }

private:
    void moveTo(const QRectF& frame);

    Clock& clock_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<WaylandLayerSurface> layer_;
    NotchEase ease_;
    NotchHostedPill hosted_;
    std::optional<QRectF> inputRegion_;
    Shape shape_;
};

} // namespace larkspin
