#pragma once

#include "platform/ScreenWindows.h"

#include <condition_variable>
#include <mutex>

namespace larkspin::test {

// A window list the test writes. list() may run on a watcher's queue; a
// test can hold the next call there, after it has taken its copy of the list,
// until it releases it.
class FakeScreenWindows final : public ScreenWindows {
public:
    std::optional<QList<ScreenWindow>> list() const override
    {
        std::unique_lock lock(mutex_);
        ++calls_;
        const std::optional<QList<ScreenWindow>> copy = windows_;
        if (holdNext_) {
            holdNext_ = false;
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !held_; });
        }
        return copy;
    }

    void setWindows(std::optional<QList<ScreenWindow>> windows)
    {
        std::lock_guard lock(mutex_);
        windows_ = std::move(windows);
    }
    int calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void holdNextList()
    {
        std::lock_guard lock(mutex_);
        holdNext_ = true;
    }
    // Blocks until a held list() has taken its copy.
    void waitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::optional<QList<ScreenWindow>> windows_ = QList<ScreenWindow>{};
    mutable int calls_ = 0;
    mutable bool holdNext_ = false;
    mutable bool held_ = false;
};

} // namespace larkspin::test
