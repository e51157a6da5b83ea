/*
 * Plays the part of a source's extras for a test, which sets the public fields and looks at the
 * two vectors afterwards. Commands are only recorded: a rate or volume sent here leaves rate and
 * level as they were, so the test must change those itself to imitate a source that obeys.
 */
#pragma once

#include "core/async/Clock.h"
#include "nowplaying/extras/PlaybackExtrasBackend.h"

#include <vector>

namespace larkspin::test {

// A source's extras that answer volume reads after `lag` on the test's clock
// with whatever `level` holds then, and record every command.
class FakeExtrasBackend final : public PlaybackExtrasBackend {
public:
    FakeExtrasBackend(Clock& clock, MuteReading reading) : clock_(clock), reading_(reading) {}

    MuteReading muteReading() const override { return reading_; }
    bool isMutedNow() const override { return muted; }
    std::optional<double> reportedRate() const override { return rate; }
    bool refusesSpeedNow() const override { return adPlaying; }
    void applyRate(double value) override { ratesSent.push_back(value); }
    QCoro::Task<std::optional<double>> fetchVolume() override
    {
        // Counted before the wait, so a pending read already shows in reads, while level is taken
        // after it and may change meanwhile.
        ++reads;
        if (lag.count() > 0) {
            co_await clock_.sleep(lag);
        }
        co_return level;
    }
    QCoro::Task<> setVolume(double value) override
    {
        levelsSent.push_back(value);
        co_return;
    }

    bool muted = false;
    std::optional<double> rate;
    bool adPlaying = false;
    std::optional<double> level;
    Clock::Duration lag{0};

    std::vector<double> ratesSent;
    std::vector<double> levelsSent;
    int reads = 0;

private:
    Clock& clock_;
    MuteReading reading_;
};

} // namespace larkspin::test
