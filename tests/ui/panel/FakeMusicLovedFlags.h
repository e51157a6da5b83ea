#pragma once

#include "core/async/ManualClock.h"
#include "platform/MusicLovedFlags.h"

#include <QHash>
#include <QSet>

namespace larkspin::test {

// A Music app that takes its time: each track answers after its own delay,
// on the test's clock; writes succeed unless the track refuses them.
class FakeMusicLovedFlags final : public MusicLovedFlags {
public:
    explicit FakeMusicLovedFlags(ManualClock& clock) : clock_(clock) {}

    QCoro::Task<std::optional<bool>> fetchLoved(QString persistentID) override
    {
        co_await clock_.sleep(delays.value(persistentID, Clock::Duration(0)));
        co_return flags.contains(persistentID) ? std::optional<bool>(flags.value(persistentID)) : std::nullopt;
    }
    QCoro::Task<bool> setLoved(QString persistentID, bool loved) override
    {
        co_await clock_.sleep(delays.value(persistentID, Clock::Duration(0)));
        if (refusing.contains(persistentID)) {
            co_return false;
        }
        flags[persistentID] = loved;
        co_return true;
    }

    QHash<QString, bool> flags;
    QHash<QString, Clock::Duration> delays;
    QSet<QString> refusing;

private:
    ManualClock& clock_;
};

} // namespace larkspin::test
