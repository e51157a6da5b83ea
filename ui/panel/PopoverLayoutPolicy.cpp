/*
 * Works out two sizes on the popover's square cover and what it shows during an ad. popoverAd()
 * gathers the panel's inputs into one countdown input, looks up the coming song's title in the
 * active playlist, and leaves the wording to AdCountdownPolicy.
 */
#include "ui/panel/PopoverLayoutPolicy.h"

#include "core/Normalizer.h"
#include "ui/panel/PanelPresentationPolicy.h"

#include <algorithm>

namespace larkspin::PopoverLayoutPolicy {

namespace {

// The heart on the cover's bottom edge and its padding.
constexpr double heartSide = 22;
constexpr double heartPadding = 8;
// The volume level's height and the gaps above and below it.
constexpr double volumeHeight = 118;
constexpr double volumeGap = 6;
// The pill's own padding.
constexpr double pillPadding = 8;

AdCountdownPolicy::Input adInput(const PanelInputs& in)
{
    AdCountdownPolicy::Input input;
    // Set without a test because popoverAd() has already returned when no ad plays.
    input.isAdPlaying = true;
    // The page, ad length and skip come from the selected source, while the pending song change
    // comes from the driven one; the two need not be the same.
    const SourcePanelFacts& shown = in.selectedFacts();
    const SourcePanelFacts& driven = in.drivenFacts();
    input.tabIsOnVideo = shown.page == SourcePage::onTrack;
    input.isPaused = in.display.state != QLatin1String("playing");
    input.adPosition = in.display.position;
    input.adLength = shown.adLength;
    input.heldVideoID = Normalizer::extractVideoID(in.display.url);
    input.heldTitle = in.display.track;
    input.heldSubtitle = PanelPresentationPolicy::subtitleText(in);
    input.tabVideoID = Normalizer::extractVideoID(in.display.ytTabURL.value_or(QString()));
    input.songChangePending = driven.trackChangeLoading || driven.trackChangeSlow;
    input.pendingVideoID = driven.pendingTrackID;
    input.skip = shown.adSkip;
    input.skipIn = shown.adSkipIn;
    input.openYouTube = shown.adShowsPage ? AdCountdownPolicy::OpenYouTube::showsTab
                                             : AdCountdownPolicy::OpenYouTube::frontsSafari;
    return input;
}

} // namespace

double volumeTopInset(double side)
{
    // The level is centred in what is left above the heart: a side of 300 gives (300 - 154) / 2 =
    // 73. At 174 and below the inset stays at 10.
    return std::max(10.0, (side - heartPadding - heartSide - volumeGap - volumeHeight) / 2);
}

double applePillMaxWidth(double side)
{
    // The room on one side of the centred heart, less the gap and padding: a side of 300 gives 139
    // - 14 = 125, and 50 or less gives 0.
    return std::max(0.0, (side - heartSide) / 2 - volumeGap - pillPadding);
}

std::optional<AdCountdownPolicy::Presentation> popoverAd(const PanelInputs& in)
{
    if (in.layout != PlayerLayout::popover || !in.selectedFacts().adPlaying) {
        return std::nullopt;
    }
    AdCountdownPolicy::Input input = adInput(in);
    if (const std::optional<QString> coming = AdCountdownPolicy::comingVideoID(input)) {
        // A song that is not in the playlist leaves the next title and subtitle untouched.
        if (const std::optional<TitleCleaner::YouTubeMetadata> song = queuedYouTubeSong(in, *coming)) {
            input.nextTitle = song->track;
            input.nextSubtitle = song->artist;
        }
    }
    return AdCountdownPolicy::presentation(input);
}

std::optional<TitleCleaner::YouTubeMetadata> queuedYouTubeSong(const PanelInputs& in, const QString& videoID)
{
    if (!in.activePlaylist) {
        return std::nullopt;
    }
    for (const Track& item : in.activePlaylist->items) {
        // Only the playlist's ID is trimmed, so the caller must pass one without spaces around it.
        // The first match wins when a video is listed twice.
        if (item.videoID.trimmed() == videoID) {
            return TitleCleaner::extractYouTubeMetadata(item.title, item.artist);
        }
    }
    return std::nullopt;
}

} // namespace larkspin::PopoverLayoutPolicy
