#include "core/PlaybackSource.h"

#include "core/JsonRead.h"

#include <QHash>

namespace larkspin {

namespace {

constexpr std::array<PlaybackSource, 5> kAllSources = {
    PlaybackSource::youtube,
    PlaybackSource::music,
    PlaybackSource::subsonic,
    PlaybackSource::spotify,
    PlaybackSource::localFiles,
};

QLatin1String form(PlaybackSource source)
{
    switch (source) {
    case PlaybackSource::youtube:
        return QLatin1String("youtube");
    case PlaybackSource::music:
        return QLatin1String("music");
    case PlaybackSource::subsonic:
        return QLatin1String("subsonic");
    case PlaybackSource::spotify:
        return QLatin1String("spotify");
    case PlaybackSource::localFiles:
        return QLatin1String("local_files");
    }
    return QLatin1String("youtube");
}

} // namespace

QString toString(PlaybackSource source)
{
    return QString(form(source));
}

std::optional<PlaybackSource> playbackSourceFromString(QStringView text)
{
    for (PlaybackSource source : kAllSources) {
        if (text == form(source)) {
            return source;
        }
    }
    return std::nullopt;
}

const std::array<PlaybackSource, 5>& allPlaybackSources()
{
    return kAllSources;
}

std::size_t qHash(PlaybackSource source, std::size_t seed) noexcept
{
    return ::qHash(QStringView(toString(source)), seed);
}

QJsonValue toJson(PlaybackSource source)
{
    return QJsonValue(toString(source));
}

Result<PlaybackSource> playbackSourceFromJson(const QJsonValue& value)
{
    if (!value.isString()) {
        return fail(JsonRead::kDecodingError,
                    QStringLiteral("Expected a playback source as text, found %1.")
                        .arg(JsonRead::kindName(value)));
    }
    const QString text = value.toString();
    if (auto source = playbackSourceFromString(text)) {
        return *source;
    }
    return fail(JsonRead::kDecodingError,
                QStringLiteral("\"%1\" is not a playback source.").arg(text.left(64)));
}

} // namespace larkspin
