#pragma once

#include "platform/DistributedNotificationCenter.h"

namespace larkspin {

// No program broadcasts these notifications on this system: observers are
// kept nowhere and never called, and nothing posted reaches anyone.
class StandinDistributedNotificationCenter final : public DistributedNotificationCenter {
public:
    int addObserver(const QString&, Observer) override { return ++lastToken_; }
    void removeObserver(int) override {}
    void postNotification(const QString&) override {}

private:
    int lastToken_ = 0;
};

} // namespace larkspin
