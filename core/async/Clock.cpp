#include "core/async/Clock.h"

namespace larkspin {

Clock::TimerHandle::TimerHandle(std::shared_ptr<Timer> timer) : timer_(std::move(timer)) {}

Clock::TimerHandle& Clock::TimerHandle::operator=(TimerHandle&& other) noexcept
{
    if (this != &other) {
        cancel();
        timer_ = std::move(other.timer_);
    }
    return *this;
}

Clock::TimerHandle::~TimerHandle() { cancel(); }

void Clock::TimerHandle::cancel()
{
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
}

bool Clock::TimerHandle::isActive() const { return timer_ && timer_->isActive(); }

Clock::SleepAwaiter Clock::sleep(Duration d, std::stop_token token)
{
    return SleepAwaiter(*this, d, std::move(token));
}

Clock::SleepAwaiter::SleepAwaiter(Clock& clock, Duration d, std::stop_token token)
    : clock_(&clock), duration_(d), token_(std::move(token))
{
}

Clock::SleepAwaiter::~SleepAwaiter()
{
    // Unregister before the members go, in case the frame is destroyed while
    // still suspended.
    stopCallback_.reset();
    timer_.cancel();
}

bool Clock::SleepAwaiter::await_ready() const noexcept
{
    return token_.stop_requested();
}

void Clock::SleepAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    handle_ = handle;
    // Clocks never fire a timer from inside after(), and a stop is requested on
    // this thread, so nothing resumes the coroutine before this returns.
    timer_ = clock_->after(duration_, [this] { resumeOnce(true); });
    stopCallback_.emplace(token_, StopResume{this});
}

bool Clock::SleepAwaiter::await_resume() noexcept
{
    stopCallback_.reset();
    timer_.cancel();
    return completed_ && !token_.stop_requested();
}

void Clock::SleepAwaiter::StopResume::operator()() const noexcept
{
    self->resumeOnce(false);
}

void Clock::SleepAwaiter::resumeOnce(bool completed)
{
    if (resumed_ || !handle_) {
        return;
    }
    resumed_ = true;
    completed_ = completed;
    // Resuming may end the coroutine and destroy this awaiter: touch nothing after.
    auto handle = handle_;
    handle.resume();
}

} // namespace larkspin
