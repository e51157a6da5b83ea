#pragma once

#include "ui/panel/PanelInputs.h"

#include <QString>

#include <optional>

// The artwork layout's rules: when its text and loading row show, how
// strongly lyrics dim the cover, how its corner tools
// fade, where the attribution pill fits and the line it logs. Pure functions
// of one PanelInputs reading and the layout's own hover and lyrics flags.
namespace larkspin::ArtworkLayoutPolicy {

// The text block shows without the pointer over no cover, under a status
// line and over a fitted cover: there is nothing to hide it in front of.
bool textVisible(const PanelInputs& in, bool controlsVisible);
// A title that starts with "loading" while the metadata loads.
bool showsLoadingStatus(const PanelInputs& in);

// Black over the cover in lyrics mode: brighter covers get more.
double lyricsDim(double luma);

// The corner tools: shown with the controls outside lyrics mode; the
// playlists button stays faintly visible (and clickable) without the pointer;
// the lyrics close button shows only in lyrics mode, dimmer without the pointer.
double toolOpacity(bool controlsVisible, bool lyricsMode);
double playlistsOpacity(bool controlsVisible, bool lyricsMode);
double closeOpacity(bool controlsVisible, bool lyricsMode);

// The attribution pill gets at most half the layout's width less its
// padding; it shows from PanelPresentationPolicy::applePillMinimumWidth.
double attributionLimit(double layoutWidth);
// The motion video's own page while one plays, else the song's link.
QString attributionURL(const PanelInputs& in, bool motionRendering, const QString& motionAttributionURL);

// Whose brightness an answer is: the track reference, the cover address and
// the cover file (a local song's cover is a file, and may come after it).
QString lumaKey(const PanelInputs& in);

// The slow breathing of the still cover: on while music plays (no video, no
// reduce motion), off otherwise; none when another layout is in effect.
std::optional<bool> driftWanted(const PanelInputs& in, bool motionRendering, bool playing, bool reduceMotion);

// One "artwork" log line, at the layout's width.
QString layoutLogLine(const PanelInputs& in, double width, bool controlsVisible);
inline constexpr int logTitleLength = 40;

} // namespace larkspin::ArtworkLayoutPolicy
