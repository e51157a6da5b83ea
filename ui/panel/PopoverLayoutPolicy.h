#pragma once

#include "titles/TitleCleaner.h"
#include "ui/panel/AdCountdownPolicy.h"
#include "ui/panel/PanelInputs.h"

#include <QString>

#include <optional>

// The popover layout's sizes and insets, and what it shows while a YouTube
// ad plays under the status item. Pure functions of one PanelInputs reading.
namespace larkspin::PopoverLayoutPolicy {

// The column's content width (header, title block, seek row) and the cover's side.
inline constexpr double contentWidth = 232;
inline constexpr double coverSide = 214;

// The volume level's distance from the cover's top: centred in the room
// the heart leaves, never under 10.
double volumeTopInset(double side);
// The widest the Apple Music pill may be beside the centred heart.
double applePillMaxWidth(double side);

// The ad presentation: only in the popover layout, with YouTube selected and
// an ad playing; none otherwise. The coming song's texts come from the
// active YouTube playlist.
std::optional<AdCountdownPolicy::Presentation> popoverAd(const PanelInputs& in);
// The first item of the active playlist whose video ID, trimmed, is exactly
// `videoID`, as track and artist.
std::optional<TitleCleaner::YouTubeMetadata> queuedYouTubeSong(const PanelInputs& in, const QString& videoID);

} // namespace larkspin::PopoverLayoutPolicy
