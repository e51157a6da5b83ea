/*
 * Adapts the controller's motion-artwork lookup to the MotionArtworkCatalogue interface, awaiting
 * the answer and copying its fields into an AlbumMotionVideo. No album video stays an empty
 * result.
 */
#include "sources/music/MusicKitMotionCatalogue.h"

#include "sources/music/MusicKitController.h"

namespace larkspin {

MusicKitMotionCatalogue::MusicKitMotionCatalogue(MusicKitController& controller) : controller_(controller) {}

QCoro::Task<std::optional<AlbumMotionVideo>> MusicKitMotionCatalogue::fetchMotionArtwork(QString albumTitle,
                                                                                         std::optional<QString> artist,
                                                                                         bool requireExactIdentity)
{
    const std::optional<MusicKitController::MotionArtwork> found =
        co_await controller_.fetchMotionArtwork(std::move(albumTitle), std::move(artist), requireExactIdentity);
    if (!found) {
        co_return std::nullopt;
    }
    // The values go in by position, video link before Music link, so this order must follow that
    // of AlbumMotionVideo.
    co_return AlbumMotionVideo{found->videoURL, found->appleURL, found->albumTitle, found->albumArtist};
}

} // namespace larkspin
