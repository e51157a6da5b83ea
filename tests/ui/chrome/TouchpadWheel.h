#pragma once

// Wheel events as a touchpad and a mouse send them, delivered to a window as
// the window system would hand them over.

#include <QCoreApplication>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWindow>

namespace larkspin::test {

class TouchpadWheel {
public:
    TouchpadWheel()
        : touchpad_(QStringLiteral("test touchpad"), 9101, QInputDevice::DeviceType::TouchPad,
                    QPointingDevice::PointerType::Finger,
                    QInputDevice::Capability::Position | QInputDevice::Capability::Scroll
                        | QInputDevice::Capability::PixelScroll,
                    2, 0)
        , mouse_(QStringLiteral("test mouse"), 9102, QInputDevice::DeviceType::Mouse,
                 QPointingDevice::PointerType::Generic,
                 QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 1, 3)
    {
    }

    // One touchpad event with pixel deltas, at `at` in the window.
    void touchpad(QWindow& window, Qt::ScrollPhase phase, QPoint pixels, QPointF at = {60, 60})
    {
        send(window, at, pixels, pixels * 2, phase, &touchpad_);
    }

    // A whole phased gesture: begin, one update per delta, end.
    void swipe(QWindow& window, std::initializer_list<QPoint> moves)
    {
        touchpad(window, Qt::ScrollBegin, {});
        for (const QPoint& m : moves)
            touchpad(window, Qt::ScrollUpdate, m);
        touchpad(window, Qt::ScrollEnd, {});
    }

    // A notch of a plain mouse wheel; `pixels` for a mouse that reports them too.
    void mouseWheel(QWindow& window, QPoint angle, QPoint pixels = {})
    {
        send(window, {60, 60}, pixels, angle, Qt::NoScrollPhase, &mouse_);
    }

private:
    static void send(QWindow& window, QPointF at, QPoint pixels, QPoint angle, Qt::ScrollPhase phase,
                     const QPointingDevice* device)
    {
        QWheelEvent event(at, window.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false,
                          Qt::MouseEventNotSynthesized, device);
        QCoreApplication::sendEvent(&window, &event);
    }

    QPointingDevice touchpad_;
    QPointingDevice mouse_;
};

} // namespace larkspin::test
