// libFuzzer target: any bytes as the catalogue's answer to an album request
// with its editorial videos. The reader answers an envelope or a coded error
// without a crash or a hang, keeps to its bounds, and what it answers can be
// taken through the video choice and the log's list of assets.
#include "sources/music/AppleMusicMotionPolicy.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace Motion = larkspin::AppleMusicMotionPolicy;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto envelope = Motion::decodeEnvelope(bytes);
    if (!envelope) {
        if (envelope.error().code.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    if (bytes.size() > Motion::kMaxEnvelopeBytes) {
        std::abort();
    }
    for (const Motion::CatalogAlbumItem& item : envelope->data) {
        if (!item.attributes) {
            continue;
        }
        const Motion::AlbumAttributes& attributes = *item.attributes;
        if (attributes.editorialVideo) {
            if (attributes.editorialVideo->size() > Motion::kMaxVideoAssets) {
                std::abort();
            }
            for (auto it = attributes.editorialVideo->cbegin(); it != attributes.editorialVideo->cend(); ++it) {
                if (it.key().size() > Motion::kMaxAssetNameLength) {
                    std::abort();
                }
            }
        }
        // A chosen video is one of the map's non-empty videos.
        if (const auto video = Motion::preferredMotionVideo(attributes)) {
            if (video->isEmpty() || !attributes.editorialVideo) {
                std::abort();
            }
            (void)Motion::videoURL(*video);
        }
        (void)Motion::offeredAssets(attributes);
    }
    return 0;
}
