/*
 * Fixes the order of the targets, their names, their playback sources and the search text. The
 * list in allTargets also drives targetFromString, so a new target has to be added there as well
 * as in the switches and in targets.
 */
#include "search/RecognitionPolicy.h"

namespace larkspin::RecognitionPolicy {

const std::array<Target, 5>& allTargets()
{
    static const std::array<Target, 5> all{Target::youtube, Target::appleMusic, Target::spotify, Target::subsonic,
                                           Target::localFiles};
    return all;
}

QString toString(Target target)
{
    switch (target) {
    case Target::youtube:
        return QStringLiteral("youtube");
    case Target::appleMusic:
        return QStringLiteral("appleMusic");
    case Target::spotify:
        return QStringLiteral("spotify");
    case Target::subsonic:
        return QStringLiteral("subsonic");
    case Target::localFiles:
        return QStringLiteral("localFiles");
    }
    return {};
}

std::optional<Target> targetFromString(QStringView text)
{
    // Compares with toString, so the two can't drift apart. The match is exact and case-sensitive:
    // appleMusic is found, applemusic gives none.
    for (Target target : allTargets()) {
        if (text == toString(target))
            return target;
    }
    return std::nullopt;
}

PlaybackSource playbackSource(Target target)
{
    switch (target) {
    case Target::youtube:
        return PlaybackSource::youtube;
    // The one case whose name differs between the two enums.
    case Target::appleMusic:
        return PlaybackSource::music;
    case Target::spotify:
        return PlaybackSource::spotify;
    case Target::subsonic:
        return PlaybackSource::subsonic;
    case Target::localFiles:
        return PlaybackSource::localFiles;
    }
    return PlaybackSource::youtube;
}

QList<Target> targets(const Availability& availability)
{
    // YouTube comes first and the rest keep the order of allTargets: with only Spotify and local
    // files available the result is youtube, spotify, localFiles.
    QList<Target> out{Target::youtube};
    if (availability.appleMusic)
        out.append(Target::appleMusic);
    if (availability.spotify)
        out.append(Target::spotify);
    if (availability.subsonic)
        out.append(Target::subsonic);
    if (availability.localFiles)
        out.append(Target::localFiles);
    return out;
}

QString searchQuery(const QString& title, const QString& artist)
{
    QStringList parts;
    // Blank parts are dropped before joining, so a missing artist leaves no trailing space. If
    // both are blank the query is empty.
    for (const QString& part : {title.trimmed(), artist.trimmed()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(u' ');
}

} // namespace larkspin::RecognitionPolicy
