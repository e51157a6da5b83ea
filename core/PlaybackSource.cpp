/*
 * Maps playback sources to and from text and JSON. Both directions and the list of sources read
 * the one table kForms, and the hash goes through toString, so a changed row reaches them
 * together.
 */
#include "core/PlaybackSource.h"

#include "core/EnumForms.h"

#include <QHash>

namespace larkspin {

namespace {

// A new source needs a row here, and a larger count both here and in allPlaybackSources.
constexpr EnumForms::Table<PlaybackSource, 5> kForms = {{
    std::pair{PlaybackSource::youtube, QLatin1String("youtube")},
    std::pair{PlaybackSource::music, QLatin1String("music")},
    std::pair{PlaybackSource::subsonic, QLatin1String("subsonic")},
    std::pair{PlaybackSource::spotify, QLatin1String("spotify")},
    std::pair{PlaybackSource::localFiles, QLatin1String("local_files")},
}};

} // namespace

QString toString(PlaybackSource value)
{
    return EnumForms::toText(kForms, value);
}

std::optional<PlaybackSource> playbackSourceFromString(QStringView text)
{
    return EnumForms::fromText(kForms, text);
}

const std::array<PlaybackSource, 5>& allPlaybackSources()
{
    static const std::array<PlaybackSource, 5> all = EnumForms::cases(kForms);
    return all;
}

std::size_t qHash(PlaybackSource value, std::size_t seed) noexcept
{
    // The temporary string lives until the whole expression ends, so the view into it stays valid.
    return ::qHash(QStringView(toString(value)), seed);
}

QJsonValue toJson(PlaybackSource value)
{
    return QJsonValue(toString(value));
}

Result<PlaybackSource> playbackSourceFromJson(const QJsonValue& value)
{
    return EnumForms::fromJson(kForms, value, QStringLiteral("a playback source"));
}

} // namespace larkspin
