#include "ui/panel/SourceSwitchPolicy.h"

#include "core/SourceProfile.h"
#include "ui/panel/TransportPolicy.h"

namespace larkspin::SourceSwitchPolicy {

namespace {

SourceOption option(PlaybackSource source, bool available)
{
    return {source, QString(profileOf(source).switcherSymbol), available};
}

} // namespace

std::vector<SourceOption> pickerSourceOptions(const PanelInputs& in)
{
    std::vector<SourceOption> options{option(PlaybackSource::youtube, true)};
    // Without the Music app or the Spotify app there is nothing to switch
    // to: the source is not offered.
    if (in.musicInstalled) {
        options.push_back(option(PlaybackSource::music, true));
    }
    if (in.spotifyInstalled) {
        options.push_back(option(PlaybackSource::spotify, TransportPolicy::spotifyAvailable(in)));
    }
    if (in.selfHostedEnabled) {
        options.push_back(option(PlaybackSource::subsonic, in.subsonicConfigured));
    }
    if (in.localFilesEnabled) {
        options.push_back(option(PlaybackSource::localFiles, in.localFolderConfigured));
    }
    return options;
}

QString playbackSourceIcon(const PanelInputs& in)
{
    return QString(profileOf(in.selectedSource).switcherSymbol);
}

bool showsSpotifyNudgeDot(const PanelInputs& in)
{
    return in.selectedSource != PlaybackSource::spotify && TransportPolicy::spotifyAvailable(in) && in.spotifyPlaying;
}

SourceOption currentOption(const PanelInputs& in)
{
    for (const SourceOption& candidate : pickerSourceOptions(in)) {
        if (candidate.source == in.selectedSource) {
            return candidate;
        }
    }
    return {in.selectedSource, playbackSourceIcon(in), true};
}

QString displayName(PlaybackSource source)
{
    return QString(profileOf(source).displayName);
}

QString menuLabel(const SourceOption& option)
{
    const QString name = displayName(option.source);
    return option.isAvailable ? name : name + QStringLiteral(" (not connected)");
}

QString chipHelp(PlaybackSource selected)
{
    return QStringLiteral("Source: %1. Click to switch").arg(displayName(selected));
}

Selection selectPlaybackSource(const PanelInputs& in, PlaybackSource source)
{
    for (const SourceOption& candidate : pickerSourceOptions(in)) {
        if (candidate.source == source) {
            if (candidate.isAvailable) {
                return {source, std::nullopt};
            }
            break;
        }
    }
    return {std::nullopt,
            QStringLiteral("source select blocked source=%1 reason=not-available").arg(toString(source))};
}

} // namespace larkspin::SourceSwitchPolicy
