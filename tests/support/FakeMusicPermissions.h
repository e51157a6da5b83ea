#pragma once

#include "platform/MusicPermissions.h"

#include <QCoreApplication>
#include <QThread>

#include <optional>

namespace larkspin::test {

// Music permissions whose answers the test sets; counts the requests and
// prompts, and lets a prompt change the automation answer.
class FakeMusicPermissions final : public MusicPermissions {
public:
    MusicAccessStatus access = MusicAccessStatus::unavailable;
    MusicAccessStatus accessAfterRequest = MusicAccessStatus::unavailable;
    MusicAutomationStatus automation{MusicAutomationStatus::Kind::unavailable, -1};
    // What the system's consent prompt answers at once, if anything.
    std::optional<MusicAutomationStatus> automationAfterPrompt;
    int accessRequests = 0;
    // The access prompt holds its caller: it must never be the main thread.
    bool accessRequestedOnMainThread = false;
    int prompts = 0;
    mutable int automationReads = 0;

    MusicAccessStatus musicAccessStatus() const override { return access; }
    MusicAccessStatus requestMusicAccess() override
    {
        ++accessRequests;
        accessRequestedOnMainThread =
            accessRequestedOnMainThread || QThread::currentThread() == QCoreApplication::instance()->thread();
        access = accessAfterRequest;
        return access;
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
};

} // namespace larkspin::test
