#pragma once

#include "core/PlayerAction.h"
#include "nowplaying/RepeatModeState.h"
#include "ui/panel/PanelInputs.h"

#include <QString>

#include <optional>

// The panel's transport row and seek bar: which controls exist and are
// usable, the glyphs, the seek bar's fraction and what a scrub does. Pure
// functions of one PanelInputs reading and the view state passed in.
namespace larkspin::TransportPolicy {

// Which transport controls exist and which are usable.
struct TransportState {
    bool loading = false;
    // The driven source's player cannot be reached now.
    bool playerUnreachable = false;
    // The selected source shuffles the playlist it plays in its playlist
    // mode (the shuffle button turns the store's own shuffle).
    bool playlistShuffle = false;
    bool showShuffle = false;
    bool showRepeat = false;
    bool operator==(const TransportState&) const = default;
};

TransportState transportState(const PanelInputs& in);
// Previous, play/pause and next refuse clicks.
bool transportDisabled(const TransportState& state);
// ... and are drawn at 0.35.
bool transportDimmed(const TransportState& state);
// The shuffle control shows "on".
bool shuffleOn(const PanelInputs& in, const TransportState& state);

// The play/pause command for the state on display.
PlayerAction playPauseAction(const QString& displayState);
// The symbol of the play/pause glyph; the last settled state counts while a
// YouTube track change loads.
QString playIcon(const PanelInputs& in, const QString& stableTransportState);
// What the transport row shows as its state: the display state, except while
// a YouTube track change loads, when the last settled state stays.
QString settledTransportState(const PanelInputs& in, const QString& stableTransportState);

double repeatControlOpacity(RepeatModeState mode);
QString repeatSymbol(RepeatModeState mode);
QString repeatAccessibilityValue(RepeatModeState mode); // "Off", "All", "One"

// The seek bar.
double seekbarProgress(const PanelInputs& in, std::optional<double> seekDragProgress);
bool isSeekbarBlockedByYouTubeAd(const PanelInputs& in);
bool isSeekbarInteractive(const PanelInputs& in);
double riderHeight(const PanelInputs& in);

// What one scrub report asks for.
struct ScrubOutcome {
    // The fraction to show while dragging; none once the drag ends.
    std::optional<double> dragProgress;
    // Where to move playback (seconds); none while dragging or without a length.
    std::optional<double> seekTo;
    // The time to hand the lyrics clock as a user seek; only when the drag ends.
    std::optional<double> lyricsTime;
    bool operator==(const ScrubOutcome&) const = default;
};
// A fraction outside 0...1 is clamped; a NaN counts as 0.
ScrubOutcome scrub(double fraction, bool ended, double duration);

bool hasPlaylistTransportContext(const PanelInputs& in);

// Whether the coordinator offers previous and next to the Up Next queue
// itself when it runs them on `coordinatorSource`; the panel then leaves
// the offer to it, so the queue is asked once.
bool coordinatorOffersStepsToQueue(PlaybackSource coordinatorSource);

} // namespace larkspin::TransportPolicy
