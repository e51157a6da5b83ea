/*
 * Derives the sizes, paddings and wording around the cover from one reading of the panel, keeping
 * nothing between calls. The cover's side is a base size plus a playlist boost, and the song key
 * built here also feeds the heart's drift. For the Up Next line, upNextPreview decides whether the
 * next title is due, and its result is then passed to upNextText and upNextSymbol, so both must
 * get the same preview to agree.
 */
#include "ui/panel/CompactLayoutPolicy.h"

#include "sources/profile/SourceProfile.h"

#include "ui/panel/PanelPresentationPolicy.h"
#include "ui/panel/TransportPolicy.h"

namespace larkspin::CompactLayoutPolicy {

QString artworkTrackIdentity(const PanelInputs& in)
{
    const QChar bar(QLatin1Char('|'));
    // A change in any one part gives a new key, so a title that arrives after its address changes
    // the key again.
    return toString(in.selectedSource) + bar + in.display.refreshURL + bar + PanelPresentationPolicy::titleText(in)
        + bar + PanelPresentationPolicy::subtitleText(in);
}

QString heartDriftTrigger(const PanelInputs& in)
{
    return in.spooky ? artworkTrackIdentity(in) : QString();
}

double playlistModeArtBoost(const PanelInputs& in)
{
    if (!in.showShuffleRepeatControls || !TransportPolicy::hasPlaylistTransportContext(in)) {
        return 0;
    }
    // The boost grows with the base size: 76 + 6 = 82 and 96 + 8 = 104.
    return in.isArtExpanded ? 8 : 6;
}

bool canExpandArt(const PanelInputs& in)
{
    const QString url = in.display.artURL.toLower();
    return in.layout == PlayerLayout::compact && !url.isEmpty()
        && !PanelPresentationPolicy::isYouTubeThumbnailURL(url);
}

double artSide(const PanelInputs& in)
{
    return (in.isArtExpanded ? artExpandedSize : artSize) + playlistModeArtBoost(in);
}

double compactLeftColumnTopPadding(const PanelInputs& in)
{
    if (in.isArtExpanded) {
        return 0;
    }
    return in.activeQueueTitle ? 8 : 0;
}

double expandedFavoriteBottomPadding(const PanelInputs& in)
{
    const bool artworkLayout = in.layout == PlayerLayout::artwork;
    // The artwork layout counts as expanded here, whatever isArtExpanded says.
    if (!in.isArtExpanded && !artworkLayout) {
        return 2;
    }
    if (PanelPresentationPolicy::showAppleLink(in)) {
        return artworkLayout ? 22 : 25;
    }
    return 6;
}

std::optional<QString> upNextPreview(const PanelInputs& in, std::optional<double> remaining)
{
    // Written as a negated comparison so that a NaN duration is rejected too. At 30 seconds or
    // less the preview would cover half the song or more.
    if (!(in.display.duration > 30) || !remaining) {
        return std::nullopt;
    }
    // The window includes 15 and excludes 0: 15.0 shows the title, 15.1 and 0 do not.
    if (!(*remaining > 0 && *remaining <= 15)) {
        return std::nullopt;
    }
    if (!in.nextQueuedTitle) {
        return std::nullopt;
    }
    // A title of spaces alone counts as none, so upNextText falls back to the queue title.
    const QString title = in.nextQueuedTitle->trimmed();
    if (title.isEmpty()) {
        return std::nullopt;
    }
    return title;
}

QString nextLabel(bool spooky)
{
    return spooky ? QStringLiteral("Next to rise") : QStringLiteral("Next");
}

QString upNextText(const PanelInputs& in, const std::optional<QString>& preview)
{
    if (preview) {
        return nextLabel(in.spooky) + QStringLiteral(" \u00B7 ") + *preview;
    }
    return in.activeQueueTitle.value_or(QString());
}

QString upNextSymbol(const std::optional<QString>& preview)
{
    return preview ? QStringLiteral("forward.end") : QStringLiteral("music.note.list");
}

QString exitButtonHelp(const PanelInputs& in)
{
    const SourceProfile& profile = profileOf(in.selectedSource);
    if (!profile.playlistMode) {
        return {};
    }
    return in.queueOverlayActive && profile.upNextOverPlaylist ? QStringLiteral("Clear Up Next")
                                                               : QStringLiteral("Exit playlist mode");
}

QString playlistsHelp(const PanelInputs& in)
{
    return profileOf(in.selectedSource).playlistsInPanel ? QStringLiteral("Open playlists")
                                                         : QStringLiteral("Open favourites");
}

QString pinHelp(bool pinned)
{
    return pinned ? QStringLiteral("Unpin panel") : QStringLiteral("Pin panel");
}

QString expandButtonHelp(bool expanded)
{
    return expanded ? QStringLiteral("Collapse artwork") : QStringLiteral("Expand artwork");
}

} // namespace larkspin::CompactLayoutPolicy
