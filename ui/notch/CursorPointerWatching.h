#pragma once

#include "core/async/Clock.h"
#include "ui/notch/NotchFullScreenWatcher.h"

namespace larkspin {

// The pointer as Qt's cursor reads it, looked at about every 50 ms on the
// clock while watched: X11 tells a client of the pointer's moves over other
// clients' windows only through a grab, which no bystander may take. Needs a
// QGuiApplication. Main thread.
class CursorPointerWatching final : public PointerWatching {
public:
    explicit CursorPointerWatching(Clock& clock);
    ~CursorPointerWatching() override;

    void start(std::function<void()> moved) override;
    void stop() override;
    bool running() const override { return bool(moved_); }
    // Where the pointer was at the last look.
    QPointF location() const override { return location_; }

private:
    void look();

    Clock& clock_;
    std::function<void()> moved_;
    QPointF location_;
    Clock::TimerHandle next_;
};

} // namespace larkspin
