#pragma once

#include "platform/MusicLovedFlags.h"

namespace larkspin {

// There is no Music app here: no track has a loved flag to read or write.
class StandinMusicLovedFlags final : public MusicLovedFlags {
public:
    QCoro::Task<std::optional<bool>> fetchLoved(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> setLoved(QString, bool) override { co_return false; }
};

} // namespace larkspin
