#pragma once

// An update framework whose calls the test reads and whose callbacks it
// fires, from the main thread or another.

#include "platform/UpdateFramework.h"

#include <optional>

namespace larkspin::test {

class FakeUpdateFramework final : public UpdateFramework {
public:
    bool present = true;
    std::optional<bool> startedWith;
    UpdateFrameworkObserver* observer = nullptr;
    std::optional<bool> automaticChecks;
    std::optional<bool> automaticDownloads;
    std::optional<double> interval;
    int userChecks = 0;
    int backgroundChecks = 0;

    bool exists() const override { return present; }
    void start(bool startUpdater, UpdateFrameworkObserver& delegate) override
    {
        startedWith = startUpdater;
        observer = &delegate;
    }
    void setAutomaticallyChecksForUpdates(bool on) override { automaticChecks = on; }
    void setAutomaticallyDownloadsUpdates(bool on) override { automaticDownloads = on; }
    void setUpdateCheckInterval(double seconds) override { interval = seconds; }
    void checkForUpdates() override { ++userChecks; }
    void checkForUpdateInformation() override { ++backgroundChecks; }
};

} // namespace larkspin::test
