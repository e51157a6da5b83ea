#include "core/async/SystemClock.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <vector>

namespace larkspin {
namespace {

// The calling thread's idle single-shot timers. A timer that fired or was
// cancelled comes back here for the next wait rather than being deleted
// later: a deletion later is an event posted to the loop, one more turn of
// it for every wait, and a timer is often let go inside its own firing,
// where it cannot be deleted at once. They belong to the thread's event
// dispatcher and go with it; without a dispatcher nothing is kept.
class IdleTimers {
public:
    static QTimer* take()
    {
        std::vector<QPointer<QTimer>>& idle = list();
        while (!idle.empty()) {
            QPointer<QTimer> timer = idle.back();
            idle.pop_back();
            if (timer) {
                return timer;
            }
        }
        auto* timer = new QTimer(QAbstractEventDispatcher::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        return timer;
    }

    static void giveBack(QTimer* timer)
    {
        QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
        // Let go on another thread than its own: it cannot be stopped or
        // kept from here, and fires to nobody until its own loop deletes it.
        if (timer->thread() != QThread::currentThread()) {
            timer->deleteLater();
            return;
        }
        timer->stop();
        std::vector<QPointer<QTimer>>& idle = list();
        if (timer->parent() && idle.size() < kKept) {
            idle.emplace_back(timer);
        } else {
            timer->deleteLater();
        }
    }

private:
    // More waits than this at once on one thread are rare.
    static constexpr std::size_t kKept = 32;

    static std::vector<QPointer<QTimer>>& list()
    {
        thread_local std::vector<QPointer<QTimer>> idle;
        return idle;
    }
};

class QtTimer final : public Clock::OneShotTimer {
public:
    QtTimer(Clock::Duration d, std::function<void()> fn) : OneShotTimer(std::move(fn)), timer_(IdleTimers::take())
    {
        // QTimer counts in int milliseconds; longer waits are cut to ~24 days.
        const auto capped = std::clamp<Clock::Duration::rep>(
            d.count(), 0, std::numeric_limits<int>::max());
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { fire(); });
        timer_->start(std::chrono::milliseconds(capped));
    }
    ~QtTimer() override { cancel(); }

    bool isActive() const override { return timer_ != nullptr; }

private:
    void release() override
    {
        QTimer* timer = timer_.data();
        timer_ = nullptr;
        if (timer) {
            IdleTimers::giveBack(timer);
        }
    }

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
