#pragma once

#include "platform/MusicPermissions.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace larkspin::test {

// Music permissions whose answers the test sets; counts the requests and
// prompts, and lets a prompt change the automation answer. The access
// request may be made on another thread, and can be held there, as a
// prompt the user has not answered yet, until the test releases it; so can
// the automation check, as a system slow to answer.
class FakeMusicPermissions final : public MusicPermissions {
public:
    std::atomic<MusicAccessStatus> access = MusicAccessStatus::unavailable;
    MusicAccessStatus accessAfterRequest = MusicAccessStatus::unavailable;
    // Set by the test, read on whichever thread asks.
    class Answer {
    public:
        Answer& operator=(const MusicAutomationStatus& status)
        {
            std::lock_guard lock(mutex_);
            status_ = status;
            return *this;
        }
        operator MusicAutomationStatus() const
        {
            std::lock_guard lock(mutex_);
            return status_;
        }

    private:
        mutable std::mutex mutex_;
        MusicAutomationStatus status_{MusicAutomationStatus::Kind::unavailable, -1};
    };
    Answer automation;
    // What the system's consent prompt answers at once, if anything.
    std::optional<MusicAutomationStatus> automationAfterPrompt;
    std::atomic<int> accessRequests = 0;
    // The access prompt holds its caller: it must never be the main thread.
    std::atomic<bool> accessRequestedOnMainThread = false;
    std::atomic<int> prompts = 0;
    mutable std::atomic<int> automationReads = 0;
    // The automation check or prompt was made on the main thread.
    mutable std::atomic<bool> automationAskedOnMainThread = false;

    MusicAccessStatus musicAccessStatus() const override { return access; }
    MusicAccessStatus requestMusicAccess() override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            // Held there, it would never be released.
            accessRequestedOnMainThread = true;
        } else {
            std::unique_lock lock(holdMutex_);
            holdReleased_.wait(lock, [this] { return !holdingAccess_; });
        }
        ++accessRequests;
        access = accessAfterRequest;
        return access;
    }
    void holdAccessRequests() { setHeld(holdingAccess_, true); }
    void releaseAccessRequests() { setHeld(holdingAccess_, false); }
    MusicAutomationStatus automationStatus() const override
    {
        if (onMainThread()) {
            automationAskedOnMainThread = true;
        } else {
            std::unique_lock lock(holdMutex_);
            holdReleased_.wait(lock, [this] { return !holdingAutomation_; });
        }
        ++automationReads;
        return automation;
    }
    void promptForAutomation() override
    {
        if (onMainThread()) {
            automationAskedOnMainThread = true;
        }
        ++prompts;
        if (automationAfterPrompt) {
            automation = *automationAfterPrompt;
        }
    }
    void holdAutomationChecks() { setHeld(holdingAutomation_, true); }
    void releaseAutomationChecks() { setHeld(holdingAutomation_, false); }

private:
    void setHeld(bool& flag, bool held)
    {
        {
            std::lock_guard lock(holdMutex_);
            flag = held;
        }
        holdReleased_.notify_all();
    }
    static bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

    mutable std::mutex holdMutex_;
    mutable std::condition_variable holdReleased_;
    bool holdingAccess_ = false;
    bool holdingAutomation_ = false;
};

} // namespace larkspin::test
