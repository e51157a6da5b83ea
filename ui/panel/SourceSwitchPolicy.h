#pragma once

#include "core/PlaybackSource.h"
#include "ui/panel/PanelInputs.h"

#include <QString>

#include <optional>
#include <vector>

// Which sources the panel offers to switch to, how it draws them, and what an
// explicit choice of one does. Pure functions of one PanelInputs reading.
namespace larkspin::SourceSwitchPolicy {

// One offered source: its symbol, and whether choosing it switches (else the
// choice is refused and the settings open).
struct SourceOption {
    PlaybackSource source = PlaybackSource::youtube;
    QString icon;
    bool isAvailable = false;
    bool operator==(const SourceOption&) const = default;
};

// YouTube; the Music app where it is installed; Spotify; the server and the
// music folder only while their features are on, unavailable until set up.
std::vector<SourceOption> pickerSourceOptions(const PanelInputs& in);
// The symbol of the selected source.
QString playbackSourceIcon(const PanelInputs& in);
// Spotify can be used and plays in its app while another source is selected.
bool showsSpotifyNudgeDot(const PanelInputs& in);

// The selected source's option; a source the list leaves out still gets one,
// available, with its own symbol.
SourceOption currentOption(const PanelInputs& in);
QString displayName(PlaybackSource source);
// A menu entry's text: the name, with " (not connected)" when unavailable.
QString menuLabel(const SourceOption& option);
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
