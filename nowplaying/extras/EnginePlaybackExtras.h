#pragma once

#include "nowplaying/extras/PlaybackExtrasBackend.h"

#include <functional>

namespace larkspin {

class LocalPlaybackEngine;

// The extras of a source that plays in the application, over its store's
// player. The store is made on first use, so the player is asked for at each
// read and command; while there is none (before the store is made, once it
// is gone) reads give nothing and commands go nowhere.
class EnginePlaybackExtras final : public PlaybackExtrasBackend {
public:
    // `player`: the store's player, none while there is no store.
    explicit EnginePlaybackExtras(std::function<LocalPlaybackEngine*()> player);

    MuteReading muteReading() const override { return MuteReading::reported; }
    bool isMutedNow() const override;
    std::optional<double> reportedRate() const override;
    void applyRate(double rate) override;
    QCoro::Task<std::optional<double>> fetchVolume() override;
    QCoro::Task<> setVolume(double level) override;

private:
    LocalPlaybackEngine* engine() const { return player_(); }

    const std::function<LocalPlaybackEngine*()> player_;
};

} // namespace larkspin
