/*
 * Maps each playback source to its stored word and back. rawValue() holds the words, and the
 * reverse lookup tries them over the list of sources, so a new source needs a case in the switch,
 * an entry in the array and a larger array size.
 */
#include "scrobbling/LocalPlaybackSource.h"

namespace larkspin {

QString rawValue(LocalPlaybackSource source)
{
    switch (source) {
    case LocalPlaybackSource::youtube:
        return QStringLiteral("youtube");
    case LocalPlaybackSource::music:
        return QStringLiteral("music");
    case LocalPlaybackSource::subsonic:
        return QStringLiteral("subsonic");
    case LocalPlaybackSource::spotify:
        return QStringLiteral("spotify");
    case LocalPlaybackSource::localFiles:
        return QStringLiteral("local_files");
    case LocalPlaybackSource::system:
        return QStringLiteral("other_apps");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

const std::array<LocalPlaybackSource, 6>& allLocalPlaybackSources()
{
    static const std::array<LocalPlaybackSource, 6> all{
        LocalPlaybackSource::youtube,  LocalPlaybackSource::music,      LocalPlaybackSource::subsonic,
        LocalPlaybackSource::spotify,  LocalPlaybackSource::localFiles, LocalPlaybackSource::system,
    };
    return all;
}

std::optional<LocalPlaybackSource> localPlaybackSourceFromRaw(QStringView raw)
{
    for (LocalPlaybackSource source : allLocalPlaybackSources()) {
        // The comparison is exact and case-sensitive: "other_apps" gives system, while "system" or
        // "YouTube" gives none.
        if (raw == rawValue(source)) {
            return source;
        }
    }
    return std::nullopt;
}

} // namespace larkspin
