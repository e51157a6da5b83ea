#pragma once

#include "core/async/NextTurn.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace larkspin {

// Runs jobs one after another, in submission order, on one worker thread of
// its own, started with the first job. Jobs take and return plain values; no
// QObject crosses over.
// `co_await queue.run(fn)` resumes the awaiting coroutine on the main thread
// with fn's result.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    // Finishes every job already submitted, then stops the worker.
    ~SerialQueue();

    const QString& label() const { return label_; }

    // Fire and forget.
    void async(std::function<void()> job);

    // Blocks the caller until every job submitted before this call has run.
    void waitForIdle();
    // The same, for at most `timeout`; false when jobs were still due then.
    bool waitForIdle(std::chrono::milliseconds timeout);

    template <typename F>
    auto run(F fn);

    // Runs fn on the worker and blocks the caller until it has run, with
    // fn's result (or its exception). Called from a job of this very queue,
    // fn runs at once on the caller's thread: waiting for the worker from
    // the worker would never end.
    template <typename F>
    auto runBlocking(F fn);

    // The calling thread is this queue's worker, running one of its jobs.
    bool isCurrent() const;

private:
    template <typename R>
    class RunAwaiter;

    QString label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;

    void loop();
};

template <typename R>
class SerialQueue::RunAwaiter {
public:
    RunAwaiter(SerialQueue& queue, std::function<R()> fn) : queue_(queue), fn_(std::move(fn)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        queue_.async([this, handle] {
            try {
                if constexpr (std::is_void_v<R>) {
                    fn_();
                } else {
                    result_.emplace(fn_());
                }
            } catch (...) {
                error_ = std::current_exception();
            }
            resumeOnMainThread(handle);
        });
    }
    R await_resume()
    {
        if (error_) {
            std::rethrow_exception(error_);
        }
        if constexpr (!std::is_void_v<R>) {
            return std::move(*result_);
        }
    }

private:
    SerialQueue& queue_;
    std::function<R()> fn_;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result_{};
    std::exception_ptr error_;
};

template <typename F>
auto SerialQueue::run(F fn)
{
    using R = std::invoke_result_t<F>;
    return RunAwaiter<R>(*this, std::function<R()>(std::move(fn)));
}

template <typename F>
auto SerialQueue::runBlocking(F fn)
{
    using R = std::invoke_result_t<F>;
    if (isCurrent()) {
        return fn();
    }
    // The caller waits below, so the job may refer to this frame.
    std::packaged_task<R()> task(std::move(fn));
    std::future<R> result = task.get_future();
    async([&task] { task(); });
    return result.get();
}

} // namespace larkspin
