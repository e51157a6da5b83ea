#pragma once

#include "core/async/Result.h"
#include "core/async/Clock.h"

#include <QCoroTask>
#include <QString>

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

// Paces the traffic to the LRCLIB API: one request at a time in arrival
// order, a back-off deadline after throttling replies (Retry-After plus
// jitter), and the memory that the service refused our application id. One
// per run, owned beside the LRCLIB providers it paces. Main thread only.
class LRCLIBRequestGate {
public:
    using Jitter = std::function<double()>; // a draw in [0, 1)

    static constexpr double kDefault429Seconds = 30;
    static constexpr double kDefaultOtherSeconds = 1;
    static constexpr double kCapSeconds = 3600;
    static constexpr double kJitterWeight = 0.3;
    static constexpr double kLongestSleepSeconds = 3;

    explicit LRCLIBRequestGate(Clock& clock, Jitter jitter = uniformJitter());
    LRCLIBRequestGate(const LRCLIBRequestGate&) = delete;
    LRCLIBRequestGate& operator=(const LRCLIBRequestGate&) = delete;

    // A uniform random source.
    static Jitter uniformJitter();

    class AcquireAwaiter {
    public:
        explicit AcquireAwaiter(LRCLIBRequestGate& gate) : gate_(gate) {}
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept {}

    private:
        LRCLIBRequestGate& gate_;
    };

    // co_await gate.acquire(): resumes when the caller holds the gate. The
    // caller must check its stop token right after and release() at once when
    // stopped, so that a stale lookup never sends its request.
    AcquireAwaiter acquire() { return AcquireAwaiter(*this); }
    // Hands the gate to the oldest waiter (it stays busy) or frees it.
    void release();

    // Returns when a request may start: sleeps out a deadline up to 3 s away;
    // a deadline further away fails at once with network "lrclib-backing-off".
    QCoro::Task<Result<void>> waitOutBackoff(std::stop_token token);

    // Sets the back-off after a 429 or 503 reply; answers the delay in seconds.
    double noteThrottled(int status, const std::optional<QString>& retryAfter);

    // A Retry-After value as seconds (delta seconds or an HTTP date), or none.
    static std::optional<double> retryAfterSeconds(const std::optional<QString>& value, Clock::TimePoint now);

    bool appIDRejected() const { return appIDRejected_; }
    void setAppIDRejected() { appIDRejected_ = true; }

    bool isBusy() const { return busy_; }
    std::size_t waiterCount() const { return waiters_.size(); }
    std::optional<Clock::TimePoint> backoffUntil() const { return backoffUntil_; }

private:
    Clock& clock_;
    Jitter jitter_;
    std::optional<Clock::TimePoint> backoffUntil_;
    bool appIDRejected_ = false;
    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

} // namespace larkspin
