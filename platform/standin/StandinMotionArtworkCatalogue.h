#pragma once

#include "platform/MotionArtworkCatalogue.h"

namespace larkspin {

// No album-video catalogue on this system: no album has a video.
class StandinMotionArtworkCatalogue final : public MotionArtworkCatalogue {
public:
    QCoro::Task<std::optional<AlbumMotionVideo>> fetchMotionArtwork(QString, std::optional<QString>, bool) override
    {
        co_return std::nullopt;
    }
};

} // namespace larkspin
