#include "scrobbling/ScrobbleSendSchedule.h"

#include "core/async/NextTurn.h"

#include <algorithm>

namespace larkspin {

ScrobbleSendSchedule::ScrobbleSendSchedule(QObject& owner, Clock& clock, Send send)
    : owner_(owner)
    , clock_(clock)
    , send_(std::move(send))
{
}

void ScrobbleSendSchedule::schedule(Clock::Duration delay)
{
    delay = std::max(delay, Clock::Duration(0));
    if (sending_) {
        // Due counted from now, not from when the send in flight ends.
        const Clock::TimePoint due = clock_.now() + delay;
        again_ = again_ ? std::min(*again_, due) : due;
        return;
    }
    slot_.replace([this, delay](std::stop_token token) { return sleepThenSend(delay, token); });
}

QCoro::Task<void> ScrobbleSendSchedule::sleepThenSend(Clock::Duration delay, std::stop_token token)
{
    const bool slept = co_await clock_.sleep(delay, token);
    if (!slept || token.stop_requested()) {
        co_return;
    }
    sending_ = true;
    co_await send_(token);
    if (token.stop_requested()) {
        co_return;
    }
    sending_ = false;
    if (again_) {
        const Clock::TimePoint due = *again_;
        again_.reset();
        // Started from the next turn: this coroutine is still the slot's.
        onNextTurn(&owner_, [this, due] {
            if (!sending_) {
                schedule(due - clock_.now());
            }
        });
    }
}

} // namespace larkspin
