#include "core/async/SerialQueue.h"

#include <pthread.h>

namespace larkspin {

namespace {

// The queue whose worker this thread is; none on every other thread.
thread_local const SerialQueue* currentQueue = nullptr;

} // namespace

SerialQueue::SerialQueue(QString label) : label_(std::move(label)) {}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SerialQueue::async(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // The worker starts with the first job: a queue that is made but
        // never used (a feature switched off) costs no thread.
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { loop(); });
            // Thread names are limited to 15 bytes; the label shows in debuggers.
            pthread_setname_np(worker_.native_handle(), label_.left(15).toUtf8().constData());
        }
    }
    wake_.notify_one();
}

void SerialQueue::waitForIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

bool SerialQueue::waitForIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return jobs_.empty() && !busy_; });
}

bool SerialQueue::isCurrent() const
{
    return currentQueue == this;
}

void SerialQueue::loop()
{
    currentQueue = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return; // stopping, and everything submitted has run
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) {
            idle_.notify_all();
        }
    }
}

} // namespace larkspin
