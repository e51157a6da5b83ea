#pragma once

#include "platform/SystemSettingsOpener.h"

namespace larkspin {

// This desktop has no panes at the system-settings addresses: nothing is
// opened and every call says so.
class StandinSystemSettingsOpener final : public SystemSettingsOpener {
public:
    bool canOpenSystemSettings() const override { return false; }
    bool open(const QUrl&) override { return false; }
    bool launchApplication(const QString&) override { return false; }
};

} // namespace larkspin
