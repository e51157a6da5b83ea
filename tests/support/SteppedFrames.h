#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QQuickWindow>

namespace larkspin::test {

// Animation time that moves only when the test steps it. The animation timer
// counts from each start of its driver, so the count starts over there.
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

} // namespace larkspin::test
