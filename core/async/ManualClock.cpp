/*
 * Keeps timers in a map ordered by due time, then by sequence number, and runs them inside
 * advance() on the caller's stack. Cancelling only empties an entry, which stays in the map until
 * advance() reaches it.
 */
#include "core/async/ManualClock.h"

namespace larkspin {

class ManualClock::Entry final : public Clock::Timer {
public:
    explicit Entry(std::function<void()> fn) : fn(std::move(fn)) {}
    void cancel() override { fn = nullptr; }
    bool isActive() const override { return static_cast<bool>(fn); }

    std::function<void()> fn;
};

ManualClock::ManualClock(TimePoint start) : now_(start) {}

Clock::TimerHandle ManualClock::after(Duration d, std::function<void()> fn)
{
    auto entry = std::make_shared<Entry>(std::move(fn));
    // A negative delay counts as zero; even then the function waits for the next advance().
    const auto due = now_ + std::max(d, Duration::zero());
    timers_.emplace(Key{due, sequence_++}, entry);
    return TimerHandle(entry);
}

void ManualClock::advance(Duration d)
{
    const TimePoint target = now_ + std::max(d, Duration::zero());
    while (!timers_.empty()) {
        auto first = timers_.begin();
        if (first->first.first > target) {
            break;
        }
        // After setNow() has jumped past a due time, the clock must not step back to it.
        now_ = std::max(now_, first->first.first);
        auto entry = std::move(first->second);
        // Erased before its function runs, since that may add timers.
        timers_.erase(first);
        if (auto fn = std::move(entry->fn)) {
            entry->fn = nullptr;
            fn();
        }
    }
    now_ = target;
}

void ManualClock::setNow(TimePoint t) { now_ = t; }

std::size_t ManualClock::pendingTimers() const
{
    std::size_t n = 0;
    for (const auto& [key, entry] : timers_) {
        n += entry->isActive() ? 1 : 0;
    }
    return n;
}

} // namespace larkspin
