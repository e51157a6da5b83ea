#pragma once

#include "platform/UpdateFramework.h"

namespace larkspin {

// Linux has no software-update framework: new versions come with the
// system's packages. It never starts, so the updater stays disabled.
class StandinUpdateFramework final : public UpdateFramework {
public:
    bool exists() const override { return false; }
    void start(bool, UpdateFrameworkObserver&) override {}
    void setAutomaticallyChecksForUpdates(bool) override {}
    void setAutomaticallyDownloadsUpdates(bool) override {}
    void setUpdateCheckInterval(double) override {}
    void checkForUpdates() override {}
    void checkForUpdateInformation() override {}
};

} // namespace larkspin
