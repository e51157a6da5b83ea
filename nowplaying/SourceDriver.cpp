#include "nowplaying/SourceDriver.h"

#include "bridge/wire/YouTubeTabState.h"
#include "nowplaying/LyricsContextPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"

namespace larkspin {

std::optional<LyricsTrackContext> SourceDriver::lyricsContext(const PlayerState& shown, qint64 nowMs) const
{
    return LyricsContextPolicy::lyricsTrackContext(source(), shown, std::nullopt, std::nullopt, nowMs,
                                                   YouTubeURLPolicy::kMusicHost);
}

} // namespace larkspin
