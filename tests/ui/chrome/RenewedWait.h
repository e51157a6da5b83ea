#pragma once

#include "core/async/Clock.h"

#include <functional>
#include <utility>
#include <vector>

namespace larkspin::test {

// The wipe's pulse: a wait of `every` on `clock`, asked for again at each of
// its ends, and the time `now` reads at each end.
class RenewedWait {
public:
    RenewedWait(Clock& clock, Clock::Duration every, std::function<qint64()> now)
        : clock_(clock), every_(every), now_(std::move(now))
    {
        ask();
    }

    const std::vector<qint64>& ends() const { return ends_; }

private:
    void ask()
    {
        next_ = clock_.after(every_, [this] {
            ends_.push_back(now_());
            ask();
        });
    }

    Clock& clock_;
    const Clock::Duration every_;
    const std::function<qint64()> now_;
    std::vector<qint64> ends_;
    Clock::TimerHandle next_;
};

} // namespace larkspin::test
