#pragma once

#include "platform/MotionArtworkCatalogue.h"

namespace larkspin {

class MusicKitController;

// The album videos of Apple Music's catalogue, as the motion-artwork
// controller asks for them. The controller must outlive it.
class MusicKitMotionCatalogue final : public MotionArtworkCatalogue {
public:
    explicit MusicKitMotionCatalogue(MusicKitController& controller);

    QCoro::Task<std::optional<AlbumMotionVideo>> fetchMotionArtwork(QString albumTitle, std::optional<QString> artist,
                                                                    bool requireExactIdentity) override;

private:
    MusicKitController& controller_;
};

} // namespace larkspin
