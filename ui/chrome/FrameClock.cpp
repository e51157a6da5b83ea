/*
 * Turns a wait into a Qt pause animation. after() hands zero and negative waits to the wrapped
 * clock and otherwise makes a PauseTimer, which borrows a pause from the shared pool, fires when
 * it finishes and gives it back on release.
 */
#include "ui/chrome/FrameClock.h"

#include <QPauseAnimation>

#include <algorithm>
#include <limits>
#include <vector>

namespace larkspin {

// Idle pauses, kept for the next wait: a wait is often let go inside its own
// end, while its pause still emits, where the pause cannot be deleted.
class FramePauses {
public:
    std::unique_ptr<QPauseAnimation> take()
    {
        if (idle_.empty()) {
            return std::make_unique<QPauseAnimation>();
        }
        auto pause = std::move(idle_.back());
        idle_.pop_back();
        return pause;
    }

    void giveBack(std::unique_ptr<QPauseAnimation> pause)
    {
        // The connection's context is the pause, which outlives the timer the lambda points to.
        // Left connected, a reused pause would call that earlier timer as well.
        QObject::disconnect(pause.get(), &QAbstractAnimation::finished, nullptr, nullptr);
        pause->stop();
        idle_.push_back(std::move(pause));
    }

private:
    std::vector<std::unique_ptr<QPauseAnimation>> idle_;
};

namespace {

class PauseTimer final : public Clock::OneShotTimer {
public:
    PauseTimer(std::shared_ptr<FramePauses> pauses, Clock::Duration d, std::function<void()> fn)
        : OneShotTimer(std::move(fn)), pauses_(std::move(pauses)), pause_(pauses_->take())
    {
        // Capped before the cast, since a longer count would not fit the int that setDuration()
        // takes.
        pause_->setDuration(static_cast<int>(
            std::min<Clock::Duration::rep>(d.count(), std::numeric_limits<int>::max())));
        QObject::connect(pause_.get(), &QAbstractAnimation::finished, pause_.get(), [this] { fire(); });
        pause_->start();
    }
    // Called here because a virtual call from the base's destructor would no longer reach
    // release() below.
    ~PauseTimer() override { cancel(); }

    bool isActive() const override { return pause_ != nullptr; }

private:
    void release() override
    {
        if (pause_) {
            pauses_->giveBack(std::move(pause_));
        }
    }

    // Shared, so a wait that outlives its FrameClock can still return its pause.
    std::shared_ptr<FramePauses> pauses_;
    std::unique_ptr<QPauseAnimation> pause_;
};

} // namespace

FrameClock::FrameClock(Clock& time) : time_(time), pauses_(std::make_shared<FramePauses>()) {}

Clock::TimePoint FrameClock::now() const
{
    return time_.now();
}

Clock::TimerHandle FrameClock::after(Duration d, std::function<void()> fn)
{
    if (d <= Duration::zero()) {
        return time_.after(d, std::move(fn));
    }
    return TimerHandle(std::make_shared<PauseTimer>(pauses_, d, std::move(fn)));
}

} // namespace larkspin
