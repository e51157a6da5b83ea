#pragma once

#include "core/async/Clock.h"

#include <QRectF>

#include <functional>
#include <optional>

namespace larkspin {

// The notch window's way to a new frame: set at once, or eased there over
// the injected clock in about sixty steps a second on
// NotchWindowPolicy::easedFrame's curve, a new frame taking over from where
// a running change stands. `moveTo` puts the window where the way stands.
// Main thread.
class NotchEase {
public:
    NotchEase(Clock& clock, const QRectF& frame, std::function<void(const QRectF& at)> moveTo);
    ~NotchEase();

    // Where the window is going: an animation's end while it runs.
    const QRectF& target() const { return target_; }
    // Where the window stands now.
    const QRectF& shown() const { return shown_; }

    void setFrame(const QRectF& frame, bool animated);

private:
    void step();
    void moveTo(const QRectF& frame);

    Clock& clock_;
    std::function<void(const QRectF& at)> moveTo_;
    QRectF target_;
    QRectF shown_;
    struct Ease {
        QRectF from;
        Clock::TimePoint start;
    };
    std::optional<Ease> ease_;
    Clock::TimerHandle tick_;
};

} // namespace larkspin
