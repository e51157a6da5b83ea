#include "ui/panel/SourceSwitchPolicy.h"

#include "sources/profile/SourceProfile.h"
#include "ui/chrome/SourceTilePolicy.h"

#include <algorithm>

namespace larkspin::SourceSwitchPolicy {

namespace {

SourceSwitcherOption option(PlaybackSource source, bool available)
{
    return {source, QString(profileOf(source).switcherSymbol), available};
}

} // namespace

std::vector<SourceSwitcherOption> pickerSourceOptions(const PanelInputs& in)
{
    // Each source says whether it is offered here (the Music app does not
    // exist on every system; a server or folder source has its own switch)
    // and whether it can be used; one that cannot is listed as not
    // connected, and choosing it opens the settings, where its page says
    // what is missing.
    std::vector<SourceSwitcherOption> options;
    for (const PlaybackSource source : allPlaybackSources()) {
        if (const SourcePanelFacts& facts = in.sources[source]; facts.offered) {
            options.push_back(option(source, facts.connected));
        }
    }
    std::stable_sort(options.begin(), options.end(), [](const auto& a, const auto& b) {
        return profileOf(a.source).sourceMenuRank < profileOf(b.source).sourceMenuRank;
    });
    return options;
}

QString playbackSourceIcon(const PanelInputs& in)
{
    return QString(profileOf(in.selectedSource).switcherSymbol);
}

std::optional<PlaybackSource> nudgeTarget(const PanelInputs& in)
{
    for (const PlaybackSource source : allPlaybackSources()) {
        const SourcePanelFacts& facts = in.sources[source];
        if (source != in.selectedSource && facts.connected && facts.playsUnselected) {
            return source;
        }
    }
    return std::nullopt;
}

bool showsSpotifyNudgeDot(const PanelInputs& in)
{
    return nudgeTarget(in).has_value();
}

std::optional<PlaybackSource> tapSwapTarget(const PanelInputs& in)
{
    // A source can be used now when it is offered and available: the list
    // already holds each source's own test (its app, its switch, its set-up).
    const std::vector<SourceSwitcherOption> options = pickerSourceOptions(in);
    const auto usable = [&](PlaybackSource source) {
        return source != in.selectedSource && std::any_of(options.begin(), options.end(), [&](const auto& option) {
                   return option.source == source && option.isAvailable;
               });
    };
    for (const QString& text : in.sourceMRU) {
        const std::optional<PlaybackSource> used = playbackSourceFromString(text);
        if (used && usable(*used)) {
            return used;
        }
    }
    for (const std::optional<PlaybackSource>& partner : profileOf(in.selectedSource).tapPartners) {
        if (partner && usable(*partner)) {
            return partner;
        }
    }
    // A partner that is not on this system (the Music app): any other source
    // that can be used.
    for (const SourceSwitcherOption& option : options) {
        if (usable(option.source)) {
            return option.source;
        }
    }
    return std::nullopt;
}

std::optional<PlaybackSource> tapTarget(const PanelInputs& in)
{
    if (const std::optional<PlaybackSource> nudged = nudgeTarget(in)) {
        return nudged;
    }
    return tapSwapTarget(in);
}

SourceSwitcherOption currentOption(const PanelInputs& in)
{
    for (const SourceSwitcherOption& candidate : pickerSourceOptions(in)) {
        if (candidate.source == in.selectedSource) {
            return candidate;
        }
    }
    return {in.selectedSource, playbackSourceIcon(in), true};
}

QString menuLabel(const SourceSwitcherOption& option)
{
    const QString name = SourceTilePolicy::tileName(option.source);
    return option.isAvailable ? name : name + QStringLiteral(" (not connected)");
}

QString chipHelp(PlaybackSource selected)
{
    return QStringLiteral("Source: %1. Click to switch").arg(SourceTilePolicy::tileName(selected));
}

Selection selectPlaybackSource(const PanelInputs& in, PlaybackSource source)
{
    for (const SourceSwitcherOption& candidate : pickerSourceOptions(in)) {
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
