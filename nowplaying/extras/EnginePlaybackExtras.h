#pragma once

#include "nowplaying/extras/PlaybackExtrasBackend.h"

#include <QObject>
#include <QPointer>

namespace larkspin {

class LocalPlaybackEngine;

// The extras of a source that plays in the application, over its store's
// player. The store is made on first use, so the player joins later
// (attach); until then, and once the store is gone, reads give nothing and
// commands go nowhere.
class EnginePlaybackExtras final : public PlaybackExtrasBackend {
public:
    // `engine` lives as long as `owner`.
    void attach(LocalPlaybackEngine& engine, QObject& owner);

    MuteReading muteReading() const override { return MuteReading::reported; }
    bool isMutedNow() const override;
    std::optional<double> reportedRate() const override;
    void applyRate(double rate) override;
    QCoro::Task<std::optional<double>> fetchVolume() override;
    QCoro::Task<> setVolume(double level) override;

private:
    LocalPlaybackEngine* engine() const;

    LocalPlaybackEngine* engine_ = nullptr;
    QPointer<QObject> owner_;
};

} // namespace larkspin
