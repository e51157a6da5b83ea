#pragma once

#include <QRectF>

#include <memory>

class QObject;
class QWindow;

namespace larkspin {

// The borderless window that carries the notch pill: above other windows, on
// every workspace, never taking the focus. Only its input region takes the
// pointer; clicks elsewhere reach the window below. Frames are in Qt's global
// coordinates (logical pixels, top left). Main thread.
class NotchWindow {
public:
    virtual ~NotchWindow() = default;

    virtual QRectF frame() const = 0;
    virtual bool isVisible() const = 0;
    // Animated: the frame eases there over 0.26 s on the cubic curve
    // (0.2, 0.9, 0.3, 1.0); else it is set at once.
    virtual void setFrame(const QRectF& frame, bool animated) = 0;
    // Shows the window above the others without activating it.
    virtual void orderFront() = 0;
    // Where the pill takes the pointer, in window coordinates.
    virtual void setInputRegion(const QRectF& region) = 0;
    // Whether a Qt window is this one (pointer gestures over it are the
    // pill's).
    virtual bool owns(const QWindow* window) const = 0;
};

// Makes the notch windows of this desktop, each showing the pill's QML over
// its view model.
class NotchWindowFactory {
public:
    virtual ~NotchWindowFactory() = default;

    // False where no client may place such a window (Wayland) or there is
    // no display: the notch is then not offered.
    virtual bool available() const = 0;
    // A hidden window of `initial` frame showing NotchPlayerView.qml with
    // `viewModel` as its model; none when it cannot be made.
    virtual std::unique_ptr<NotchWindow> make(QObject* viewModel, const QRectF& initial) = 0;
    // A hidden, click-through window of `initial` frame showing the seasonal
    // decorations (NotchSeasonalLayer.qml) over `host`, to go just below the
    // notch window; none where the desktop cannot show it.
    virtual std::unique_ptr<NotchWindow> makeSeasonal(QObject* host, const QRectF& initial) = 0;
};

} // namespace larkspin
