#pragma once

#include "desktoplyrics/DesktopScreen.h"
#include "platform/LoginSession.h"
#include "platform/ScreenSaverState.h"
#include "platform/ScreenWindows.h"
#include "platform/SleepWake.h"

#include <condition_variable>
#include <mutex>

namespace larkspin::test {

// A window list the test writes. list() runs on the watcher's queue; a test
// can hold the next call there, after it has taken its copy of the list,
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

class FakeDesktopScreenList final : public DesktopScreenList {
public:
    QList<DesktopScreen> screens() const override { return screens_; }
    void setScreens(QList<DesktopScreen> screens) { screens_ = std::move(screens); }

private:
    QList<DesktopScreen> screens_;
};

class FakeLoginSession final : public LoginSession {
public:
    std::optional<Facts> facts() const override { return facts_; }
    // What facts() answers; the test emits factsChanged itself.
    void setFacts(std::optional<Facts> facts) { facts_ = facts; }

private:
    std::optional<Facts> facts_;
};

class FakeScreenSaverState final : public ScreenSaverState {
public:
    bool isActive() const override { return false; }
};

class FakeSleepWake final : public SleepWake {};

// Display 1, the main screen, 1440 × 900 with a 24-point top panel, and
// display 2, 1920 × 1080 to its right, tops aligned, without one.
// Bottom-left coordinates.
inline QList<DesktopScreen> mainAndSideScreens()
{
    DesktopScreen main;
    main.displayID = 1;
    main.frame = {0, 0, 1440, 900};
    main.visibleFrame = {0, 0, 1440, 876};
    DesktopScreen side;
    side.displayID = 2;
    side.frame = {1440, -180, 1920, 1080};
    side.visibleFrame = side.frame;
    return {main, side};
}

} // namespace larkspin::test
