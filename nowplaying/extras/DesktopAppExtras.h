#pragma once

#include "nowplaying/extras/PlaybackExtrasBackend.h"

#include <functional>

namespace larkspin {

class MusicAppVolume;
class SpotifyAppController;

// The extras of a player on the desktop that has a volume and no speed nor
// mute of its own: silence is its mute (and a crash-safe one, see the
// controller). The Spotify app through its controller (none when the
// environment brings another player), the Music app through its volume.
class SpotifyAppExtras final : public PlaybackExtrasBackend {
public:
    explicit SpotifyAppExtras(std::function<SpotifyAppController*()> app);

    MuteReading muteReading() const override { return MuteReading::bySilence; }
    QCoro::Task<std::optional<double>> fetchVolume() override;
    QCoro::Task<> setVolume(double level) override;

private:
    std::function<SpotifyAppController*()> app_;
};

class MusicAppExtras final : public PlaybackExtrasBackend {
public:
    // How long a volume read may take.
    static constexpr int readTimeoutMs = 800;

    explicit MusicAppExtras(MusicAppVolume& music);

    MuteReading muteReading() const override { return MuteReading::bySilence; }
    QCoro::Task<std::optional<double>> fetchVolume() override;
    QCoro::Task<> setVolume(double level) override;

private:
    MusicAppVolume& music_;
};

} // namespace larkspin
