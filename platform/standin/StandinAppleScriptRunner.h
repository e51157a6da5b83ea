#pragma once

#include "platform/AppleScriptRunner.h"

namespace larkspin {

// No AppleScript here: every run fails as a target that is not running
// would (-600), so each caller takes its "not running" road and nothing
// waits. The callers' own logic (script texts, reply reading) is the same
// as anywhere and is tested against a fake runner.
class StandinAppleScriptRunner final : public AppleScriptRunner {
public:
    static constexpr int notRunning = -600;

protected:
    void prepare() override {}
    Outcome run(const QString&) override
    {
        return {.descriptor = std::nullopt,
                .error = QVariantMap{
                    {QLatin1String(errorNumberKey), notRunning},
                    {QLatin1String(errorMessageKey), QStringLiteral("AppleScript is not available on this system")},
                }};
    }
};

} // namespace larkspin
