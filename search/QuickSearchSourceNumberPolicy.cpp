/*
 * Numbers the offered sources and turns the numbers into key hints. sourceAt and numberOf both
 * work from the list numberedSources builds, so they undo each other as long as they are given the
 * same Offered.
 */
#include "search/QuickSearchSourceNumberPolicy.h"

#include "shortcuts/HotKeyChord.h"
#include "shortcuts/KeyNamePolicy.h"

namespace larkspin::QuickSearchSourceNumberPolicy {

QList<PlaybackSource> numberedSources(const Offered& offered)
{
    // YouTube and Spotify are always in. With no switch set Spotify is 2; with the Music app
    // installed, Music takes 2 and Spotify moves to 3.
    QList<PlaybackSource> sources{PlaybackSource::youtube};
    if (offered.musicInstalled)
        sources.append(PlaybackSource::music);
    sources.append(PlaybackSource::spotify);
    if (offered.selfHostedEnabled)
        sources.append(PlaybackSource::subsonic);
    if (offered.localFilesEnabled)
        sources.append(PlaybackSource::localFiles);
    return sources;
}

std::optional<PlaybackSource> sourceAt(const Offered& offered, int number)
{
    const QList<PlaybackSource> sources = numberedSources(offered);
    // Numbers start at 1 and list positions at 0, so 0 has to be refused before the subtraction.
    if (number < 1 || number > sources.size())
        return std::nullopt;
    return sources[number - 1];
}

std::optional<int> numberOf(const Offered& offered, PlaybackSource source)
{
    const qsizetype index = numberedSources(offered).indexOf(source);
    if (index < 0)
        return std::nullopt;
    return int(index) + 1;
}

QString keyHint(const Offered& offered, PlaybackSource source)
{
    const std::optional<int> number = numberOf(offered, source);
    // The digit is named as the key is, whatever the layout prints on it.
    return number ? KeyNamePolicy::sentence(HotKeyChord::controlModifier, QString::number(*number)) : QString();
}

} // namespace larkspin::QuickSearchSourceNumberPolicy
