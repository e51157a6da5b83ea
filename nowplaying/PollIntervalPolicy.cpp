#include "nowplaying/PollIntervalPolicy.h"

namespace larkspin::PollIntervalPolicy {

double interval(PlaybackSource source, const PlayerState& state, bool lyricsActive, bool musicSyncing)
{
    const bool playing = state.state == QLatin1String("playing");
    const bool paused = state.state == QLatin1String("paused");
    if (lyricsActive && playing && (source == PlaybackSource::youtube || source == PlaybackSource::spotify)) {
        return 1.0;
    }
    switch (source) {
    case PlaybackSource::youtube:
        return 2.5;
    case PlaybackSource::music:
        if (musicSyncing) {
            return 0.55;
        }
        return playing ? 1.0 : paused ? 2.0 : 2.5;
    case PlaybackSource::subsonic:
    case PlaybackSource::spotify:
    case PlaybackSource::localFiles:
        return playing ? 2.5 : paused ? 4.5 : 12.0;
    }
    return 12.0;
}

} // namespace larkspin::PollIntervalPolicy
