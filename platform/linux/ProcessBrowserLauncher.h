#pragma once

#include "platform/BrowserLauncher.h"

namespace larkspin {

// Programs found on PATH, started detached.
class ProcessBrowserLauncher final : public BrowserLauncher {
public:
    QString findProgram(const QString& name) const override;
    bool start(const QString& program, const QStringList& arguments) override;
};

} // namespace larkspin
