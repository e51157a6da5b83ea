#pragma once

#include "core/async/Clock.h"

#include <cstdint>
#include <map>
#include <utility>

namespace larkspin {

// A clock for tests: time stands still until advance() moves it, running
// every timer that falls due on the way in time order (ties in the order they
// were added), including timers that those timers add.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::milliseconds(1'700'000'000'000)));

    TimePoint now() const override { return now_; }
    TimerHandle after(Duration d, std::function<void()> fn) override;

    void advance(Duration d);
    void setNow(TimePoint t); // moves the wall time without firing timers
    std::size_t pendingTimers() const;

private:
    class Entry;
    using Key = std::pair<TimePoint, std::uint64_t>;

    TimePoint now_;
    std::uint64_t sequence_ = 0;
    std::map<Key, std::shared_ptr<Entry>> timers_;

    friend class Entry;
};

} // namespace larkspin
