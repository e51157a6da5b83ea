#pragma once

#include <QCoroTask>

#include <concepts>
#include <optional>
#include <stop_token>

namespace larkspin {

// Holds one long-lived coroutine and its stop source. Destroying a QCoro task
// does not stop its coroutine (it runs on when next resumed), so cancellation
// always goes through the stop token: replace() and destruction request a stop
// on the old task, and its coroutine checks the token after every await before
// it touches its owner.
class TaskSlot {
public:
    TaskSlot() = default;
    TaskSlot(const TaskSlot&) = delete;
    TaskSlot& operator=(const TaskSlot&) = delete;
    ~TaskSlot() { cancel(); }

    // Cancels the running task first, then starts start(token).
    template <typename Start>
        requires std::invocable<Start, std::stop_token>
    void replace(Start&& start)
    {
        cancel();
        source_ = std::stop_source();
        task_.emplace(std::forward<Start>(start)(source_.get_token()));
    }

    void cancel()
    {
        source_.request_stop();
        task_.reset();
    }

    // True while a task started here has not finished nor been cancelled.
    bool isRunning() const
    {
        return task_.has_value() && !task_->isReady() && !source_.stop_requested();
    }

    std::stop_token token() const { return source_.get_token(); }

private:
    std::stop_source source_;
    std::optional<QCoro::Task<>> task_;
};

} // namespace larkspin
