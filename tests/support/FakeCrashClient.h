#pragma once

// A crash client that records how it was started and what feedback it was
// given; its start succeeds unless the test sets an error.

#include "platform/CrashClient.h"

#include <QList>

#include <optional>

namespace larkspin::test {

class FakeCrashClient final : public CrashClient {
public:
    bool present = true;
    std::optional<Error> startError;
    QList<CrashClientOptions> starts;
    QList<CrashFeedback> feedback;

    bool exists() const override { return present; }
    Result<void> start(const CrashClientOptions& options) override
    {
        starts.append(options);
        if (startError) {
            return tl::unexpected<Error>(*startError);
        }
        return {};
    }
    void captureFeedback(const CrashFeedback& note) override { feedback.append(note); }
};

} // namespace larkspin::test
