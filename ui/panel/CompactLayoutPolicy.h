#pragma once

#include "ui/panel/PanelInputs.h"

#include <QString>

#include <optional>

// The compact layout's derived sizes and texts: the song key that rebuilds
// the cover, whether and how large the cover grows, the paddings around it,
// the Up Next line and the help tips of its buttons. Pure functions of one
// PanelInputs reading.
namespace larkspin::CompactLayoutPolicy {

inline constexpr double artSize = 76;
inline constexpr double artExpandedSize = 96;

// The song key the layouts rebuild the cover on: source, refresh address,
// title and subtitle joined by "|".
QString artworkTrackIdentity(const PanelInputs& in);
// What sets the heart drifting as a ghost: the song key in the Halloween
// week; empty otherwise, so that no song change moves it.
QString heartDriftTrigger(const PanelInputs& in);
double playlistModeArtBoost(const PanelInputs& in);
bool canExpandArt(const PanelInputs& in);
// 76, 82, 96 or 104.
double artSide(const PanelInputs& in);
double compactLeftColumnTopPadding(const PanelInputs& in);
double expandedFavoriteBottomPadding(const PanelInputs& in);

// The next song's title while the current one is about to end; `remaining`
// is interpolatedRemaining at the Up Next clock.
std::optional<QString> upNextPreview(const PanelInputs& in, std::optional<double> remaining);
// The Up Next line's text and symbol (the line shows only with a queue title).
QString upNextText(const PanelInputs& in, const std::optional<QString>& preview);
QString upNextSymbol(const std::optional<QString>& preview);
QString nextLabel(bool spooky);

// The exit button's help tip; empty when the source has no exit button.
QString exitButtonHelp(const PanelInputs& in);
QString playlistsHelp(const PanelInputs& in);
QString pinHelp(bool pinned);
QString expandButtonHelp(bool expanded);

} // namespace larkspin::CompactLayoutPolicy
