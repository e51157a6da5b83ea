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
// prompt the user has not answered yet, until the test releases it.
class FakeMusicPermissions final : public MusicPermissions {
public:
    std::atomic<MusicAccessStatus> access = MusicAccessStatus::unavailable;
    MusicAccessStatus accessAfterRequest = MusicAccessStatus::unavailable;
    MusicAutomationStatus automation{MusicAutomationStatus::Kind::unavailable, -1};
    // What the system's consent prompt answers at once, if anything.
    std::optional<MusicAutomationStatus> automationAfterPrompt;
    std::atomic<int> accessRequests = 0;
    // The access prompt holds its caller: it must never be the main thread.
    std::atomic<bool> accessRequestedOnMainThread = false;
    int prompts = 0;
    mutable int automationReads = 0;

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
    void holdAccessRequests()
    {
        std::lock_guard lock(holdMutex_);
        holdingAccess_ = true;
    }
    void releaseAccessRequests()
    {
        {
            std::lock_guard lock(holdMutex_);
            holdingAccess_ = false;
        }
        holdReleased_.notify_all();
    }
    MusicAutomationStatus automationStatus() const override
    {
        ++automationReads;
        return automation;
    }
    void promptForAutomation() override
    {
        ++prompts;
        if (automationAfterPrompt) {
            automation = *automationAfterPrompt;
        }
    }

private:
    std::mutex holdMutex_;
    std::condition_variable holdReleased_;
    bool holdingAccess_ = false;
};

} // namespace larkspin::test
