#pragma once

#include "platform/MusicAppVolume.h"

namespace larkspin {

// There is no Music app here: no volume to read, nothing to set.
class StandinMusicAppVolume final : public MusicAppVolume {
public:
    QCoro::Task<std::optional<double>> fetchPlayerVolume(Clock::Duration) override { co_return std::nullopt; }
    void setPlayerVolume(double) override {}
};

} // namespace larkspin
