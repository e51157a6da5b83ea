#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QQuickWindow>
#include <QString>

#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

namespace larkspin::test {

// Animation time that moves only when the test steps it. The animation timer
// counts from each start of its driver, so the count starts over there.
// While Qt has the driver stopped (nothing runs, or only pauses wait) a step
// moves nothing: advancing a stopped driver would have Qt start it again
// behind the back of its own clock, which it then takes to have stood still
// since, so the next animation to start would jump by all the steps between.
class SteppedAnimationDriver : public QAnimationDriver {
public:
    qint64 elapsed() const override { return elapsedMs_; }
    void start() override
    {
        elapsedMs_ = 0;
        QAnimationDriver::start();
    }
    void step(qint64 ms)
    {
        if (!isRunning()) {
            return;
        }
        elapsedMs_ += ms;
        advance();
    }

private:
    qint64 elapsedMs_ = 0;
};

// The frames a window draws as its animations are stepped by hand: each step
// moves the animations on, lets what they started run, and then has the
// window draw at once what it asked for, so that a frame is counted in the
// step that asked for it and never waits on a timer. A step in which nothing
// changed on the window draws none.
class SteppedFrames {
public:
    SteppedFrames(QQuickWindow& window, SteppedAnimationDriver& driver) : window_(window), driver_(driver)
    {
        counting_ = QObject::connect(&window_, &QQuickWindow::frameSwapped, &window_, [this] { ++frames_; });
    }
    ~SteppedFrames() { QObject::disconnect(counting_); }
    SteppedFrames(const SteppedFrames&) = delete;
    SteppedFrames& operator=(const SteppedFrames&) = delete;

    // Frames drawn in `ms` more of animation time.
    int step(qint64 ms)
    {
        frames_ = 0;
        driver_.step(ms);
        QCoreApplication::processEvents();
        // Views hand what they let go of to deferred deletion, which only an
        // event loop would run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The window draws (and counts) only if something asked for a frame.
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window_, &request);
        return frames_;
    }

private:
    QQuickWindow& window_;
    SteppedAnimationDriver& driver_;
    QMetaObject::Connection counting_;
    int frames_ = 0;
};

// What a view showed at each step, in units of what shows (device pixels,
// levels of opacity), by name.
using ShownValues = std::map<QString, double>;

// The frames of a motion around its coming to rest: `arrival` is the step
// after the last one in which a shown value still stood half a unit or more
// from where it ended (at the last step); it may draw the arrival. `moving`
// counts the frames up to it, `still` those after, which showed nothing
// that moved by half a unit.
struct FramesAroundRest {
    std::size_t arrival = 0;
    int moving = 0;
    int still = 0;
};

inline FramesAroundRest framesAroundRest(const std::vector<int>& drawn, const std::vector<ShownValues>& seen)
{
    FramesAroundRest out;
    if (seen.empty()) {
        return out;
    }
    const ShownValues& rest = seen.back();
    std::size_t lastAway = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        for (const auto& [what, value] : seen[i]) {
            const auto end = rest.find(what);
            if (end != rest.end() && std::abs(value - end->second) >= 0.5) {
                lastAway = i;
            }
        }
    }
    out.arrival = lastAway + 1;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        (i <= out.arrival ? out.moving : out.still) += drawn[i];
    }
    return out;
}

} // namespace larkspin::test
