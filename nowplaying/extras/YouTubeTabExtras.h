#pragma once

#include "nowplaying/extras/PlaybackExtrasBackend.h"

#include "bridge/wire/YouTubeTabState.h"

#include <functional>

namespace larkspin {

class YouTubeController;

// The extras of the YouTube tab: its last reported state says what it plays
// at, and commands go through the YouTube controller, which exists once the
// bridge has started (none before).
class YouTubeTabExtras final : public PlaybackExtrasBackend {
public:
    explicit YouTubeTabExtras(std::function<YouTubeController*()> controller);

    MuteReading muteReading() const override { return MuteReading::reported; }
    bool isMutedNow() const override;
    std::optional<double> reportedRate() const override;
    bool refusesSpeedNow() const override;
    void applyRate(double rate) override;
    QCoro::Task<std::optional<double>> fetchVolume() override;
    QCoro::Task<> setVolume(double level) override;
    std::optional<double> slideStartLevel(bool tabConnected, double published) const override;
    // Every state the tab reports, once the bridge runs.
    void follow(PlaybackExtrasController& extras) override;

private:
    std::optional<YouTubeTabState> lastState() const;

    std::function<YouTubeController*()> controller_;
};

} // namespace larkspin
