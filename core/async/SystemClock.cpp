#include "core/async/SystemClock.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace larkspin {
namespace {

class QtTimer final : public Clock::Timer {
public:
    QtTimer(Clock::Duration d, std::function<void()> fn) : fn_(std::move(fn))
    {
        timer_ = new QTimer();
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        // QTimer counts in int milliseconds; longer waits are cut to ~24 days.
        const auto capped = std::clamp<Clock::Duration::rep>(
            d.count(), 0, std::numeric_limits<int>::max());
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { fire(); });
        timer_->start(std::chrono::milliseconds(capped));
    }
    ~QtTimer() override { cancel(); }

    void cancel() override
    {
        fn_ = nullptr;
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
            timer_ = nullptr;
        }
    }
    bool isActive() const override { return timer_ != nullptr; }

private:
    void fire()
    {
        auto fn = std::move(fn_);
        fn_ = nullptr;
        if (timer_) {
            timer_->deleteLater();
            timer_ = nullptr;
        }
        if (fn) {
            fn(); // may destroy this timer: nothing after
        }
    }

    std::function<void()> fn_;
    QPointer<QTimer> timer_;
};

} // namespace

Clock::TimePoint SystemClock::now() const
{
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

Clock::TimerHandle SystemClock::after(Duration d, std::function<void()> fn)
{
    return TimerHandle(std::make_shared<QtTimer>(d, std::move(fn)));
}

} // namespace larkspin
