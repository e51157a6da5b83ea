#pragma once

#include "platform/CrashClient.h"

namespace larkspin {

// Debian carries no client library for a crash-reporting service: a build
// that names an endpoint still reports nothing, and says why.
class StandinCrashClient final : public CrashClient {
public:
    bool exists() const override { return false; }
    Result<void> start(const CrashClientOptions&) override
    {
        return fail(QStringLiteral("unavailable"), QStringLiteral("Crash reporting is not available on this system"));
    }
    void captureFeedback(const CrashFeedback&) override {}
};

} // namespace larkspin
