#pragma once

#include "core/async/ManualClock.h"

#include <mutex>

namespace larkspin::test {

// A ManualClock that code on another thread may use while the test advances
// it: every call takes one lock. Due timers run on the advancing thread
// under that lock, so they must only hand work on (post to their own
// thread), never wait for it.
class LockedManualClock final : public Clock {
public:
    TimePoint now() const override
    {
        const std::lock_guard lock(m_mutex);
        return m_clock.now();
    }

    TimerHandle after(Duration d, std::function<void()> fn) override
    {
        const std::lock_guard lock(m_mutex);
        return TimerHandle(std::make_shared<LockedTimer>(*this, m_clock.after(d, std::move(fn))));
    }

    void advance(Duration d)
    {
        const std::lock_guard lock(m_mutex);
        m_clock.advance(d);
    }

private:
    class LockedTimer final : public Timer {
    public:
        LockedTimer(LockedManualClock& owner, TimerHandle inner) : m_owner(owner), m_inner(std::move(inner)) {}
        ~LockedTimer() override { cancel(); }
        void cancel() override
        {
            const std::lock_guard lock(m_owner.m_mutex);
            m_inner.cancel();
        }
        bool isActive() const override
        {
            const std::lock_guard lock(m_owner.m_mutex);
            return m_inner.isActive();
        }

    private:
        LockedManualClock& m_owner;
        TimerHandle m_inner;
    };

    mutable std::recursive_mutex m_mutex;
    ManualClock m_clock;
};

} // namespace larkspin::test
