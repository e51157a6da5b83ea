#pragma once

#include "core/PlaybackSource.h"
#include "ui/chrome/SourceSwitcherOption.h"
#include "ui/panel/PanelInputs.h"

#include <QString>

#include <optional>
#include <vector>

// Which sources the panel offers to switch to, how it draws them, where a
// plain tap switches and what an explicit choice of one does. Pure functions
// of one PanelInputs reading.
namespace larkspin::SourceSwitchPolicy {

// YouTube; the Music app where it is installed; Spotify; the server and the
// music folder only while their features are on, unavailable until set up.
// An offered source is available when choosing it switches (else the choice
// is refused and the settings open).
std::vector<SourceSwitcherOption> pickerSourceOptions(const PanelInputs& in);
// The symbol of the selected source.
QString playbackSourceIcon(const PanelInputs& in);
// A source that can be used and plays on its own (Spotify in its app) while
// another is selected; the first such, in the sources' order.
std::optional<PlaybackSource> nudgeTarget(const PanelInputs& in);
// The source button's dot: there is a nudgeTarget.
bool showsSpotifyNudgeDot(const PanelInputs& in);

// Where a plain tap on the source button switches: the most recently used
// other source that can be used now, else the source's fixed partner. Never
// the selected source; none only when no other source can be used at all
// (the Music app and Spotify not on this system, nothing else set up).
std::optional<PlaybackSource> tapSwapTarget(const PanelInputs& in);
// The tap: the nudgeTarget while there is one, else tapSwapTarget.
std::optional<PlaybackSource> tapTarget(const PanelInputs& in);

// The selected source's option; a source the list leaves out still gets one,
// available, with its own symbol.
SourceSwitcherOption currentOption(const PanelInputs& in);
// A menu entry's text: the name, with " (not connected)" when unavailable.
QString menuLabel(const SourceSwitcherOption& option);
// The source chip's help tip.
QString chipHelp(PlaybackSource selected);

// What choosing `source` explicitly does: the source to store, or, for one
// that is not offered or not available, the log line to write before the
// settings open.
struct Selection {
    std::optional<PlaybackSource> select;
    std::optional<QString> blockedLog;
    bool operator==(const Selection&) const = default;
};
Selection selectPlaybackSource(const PanelInputs& in, PlaybackSource source);

} // namespace larkspin::SourceSwitchPolicy
