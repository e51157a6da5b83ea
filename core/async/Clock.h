#pragma once

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

// Every rule that waits or reads the time goes through a Clock, so that tests
// drive time with ManualClock instead of sleeping.
class Clock {
public:
    using Duration = std::chrono::milliseconds;
    // Wall time in milliseconds since 1970, the unit the stored records use.
    using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;

    class Timer;
    class OneShotTimer;
    // Cancels its timer when cancelled or destroyed; a timer that has fired
    // or been cancelled is inert.
    class [[nodiscard]] TimerHandle {
    public:
        TimerHandle() = default;
        explicit TimerHandle(std::shared_ptr<Timer> timer);
        TimerHandle(TimerHandle&&) noexcept = default;
        TimerHandle& operator=(TimerHandle&& other) noexcept;
        TimerHandle(const TimerHandle&) = delete;
        TimerHandle& operator=(const TimerHandle&) = delete;
        ~TimerHandle();

        void cancel();
        bool isActive() const;

    private:
        std::shared_ptr<Timer> timer_;
    };

    class SleepAwaiter;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    std::int64_t nowMs() const { return now().time_since_epoch().count(); }

    // Runs fn on the clock's thread after d (immediately due when d <= 0).
    virtual TimerHandle after(Duration d, std::function<void()> fn) = 0;

    // co_await clock.sleep(d, token): resumes after d, or early and without
    // error as soon as token is stopped. Yields true when the full time passed.
    SleepAwaiter sleep(Duration d, std::stop_token token = {});
};

// Shared between a handle and the clock that will fire it.
class Clock::Timer {
public:
    virtual ~Timer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// What the clocks' timers share: the function runs once, when the timer
// fires, unless it was cancelled first; release() lets go of what the clock
// waits with. A derived timer calls cancel() in its destructor.
class Clock::OneShotTimer : public Clock::Timer {
public:
    void cancel() override
    {
        fn_ = nullptr;
        release();
    }

protected:
    explicit OneShotTimer(std::function<void()> fn) : fn_(std::move(fn)) {}

    void fire()
    {
        auto fn = std::move(fn_);
        fn_ = nullptr;
        release();
        if (fn) {
            fn(); // may destroy this timer: nothing after
        }
    }
    virtual void release() = 0;

private:
    std::function<void()> fn_;
};

class Clock::SleepAwaiter {
public:
    SleepAwaiter(Clock& clock, Duration d, std::stop_token token);
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;
    ~SleepAwaiter();

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() noexcept;

private:
    struct StopResume {
        SleepAwaiter* self;
        void operator()() const noexcept;
    };
    void resumeOnce(bool completed);

    Clock* clock_;
    Duration duration_;
    std::stop_token token_;
    std::coroutine_handle<> handle_;
    TimerHandle timer_;
    std::optional<std::stop_callback<StopResume>> stopCallback_;
    bool completed_ = false;
    bool resumed_ = false;
};

} // namespace larkspin
