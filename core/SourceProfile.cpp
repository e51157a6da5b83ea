#include "core/SourceProfile.h"

#include <array>

namespace larkspin {

namespace {

// In the enum's declaration order, which profileOf relies on.
constexpr std::array<SourceProfile, 5> kProfiles = {{
    {.source = PlaybackSource::youtube},
    {.source = PlaybackSource::music},
    {.source = PlaybackSource::subsonic, .playsInApp = true},
    {.source = PlaybackSource::spotify, .emptyQueue = QueueLimitation::spotifyOwnsQueue},
    {.source = PlaybackSource::localFiles, .playsInApp = true},
}};

constexpr bool inDeclarationOrder()
{
    for (std::size_t i = 0; i < kProfiles.size(); ++i) {
        if (static_cast<std::size_t>(kProfiles[i].source) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inDeclarationOrder(), "one profile per source, in the enum's order");

} // namespace

const SourceProfile& profileOf(PlaybackSource source)
{
    return kProfiles[static_cast<std::size_t>(source)];
}

} // namespace larkspin
