#pragma once

#include "core/async/SerialQueue.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace larkspin {

// The answer of one running lookup that several callers wait for. The first
// set() wakes every waiter on the main thread; later waits answer at once.
template <typename T>
class SharedOutcome {
public:
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<SharedOutcome> outcome) : outcome_(std::move(outcome)) {}
        bool await_ready() const noexcept { return outcome_->value_.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { outcome_->waiters_.push_back(handle); }
        T await_resume() const { return *outcome_->value_; }

    private:
        std::shared_ptr<SharedOutcome> outcome_;
    };

    bool isReady() const { return value_.has_value(); }

    void set(T value)
    {
        if (value_) {
            return;
        }
        value_ = std::move(value);
        for (auto handle : std::exchange(waiters_, {})) {
            resumeOnMainThread(handle);
        }
    }

    static Awaiter wait(std::shared_ptr<SharedOutcome> outcome) { return Awaiter(std::move(outcome)); }

private:
    std::optional<T> value_;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace larkspin
