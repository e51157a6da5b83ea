#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "settings/PlayerLayout.h"
#include "ui/panel/PanelInputs.h"

#include <QString>

#include <cstdint>
#include <optional>

// The player view's own readers: whether the search pane shows and where the
// layouts put its button, whether a source plays from one of its playlists,
// the time left in the song, which position ticks it shows and the
// paddings around each layout. Pure.
namespace larkspin::PlayerViewPolicy {

enum class GlassPlacement { none, afterSpeed, inPlaceOfSpeed, afterSource };
QString toString(GlassPlacement placement);

bool searchPaneShowing(const PanelInputs& in);
GlassPlacement searchGlassPlacement(PlayerLayout layout, bool quickSearchEnabled, bool showSpeedControl,
                                    PlaybackSource source);
// The selected source plays one of its playlists shown in the panel.
bool hasPlaylistContext(const PanelInputs& in);

// Seconds left in a playing song at `nowMs` (milliseconds since 1970), with
// the position moved on at the state's rate for the time since the state was
// stamped, at most 3 s of it; none unless it plays with a length.
std::optional<double> interpolatedRemaining(const PlayerState& display, std::int64_t nowMs);

// Whether the panel takes a position tick (playback's own advance, not a
// seek or a reading) from `shown` to `ticked` seconds: only when the song's
// whole second moves, which is when the elapsed and remaining times turn, or
// when the tick reaches the song's end. The seek bar, which moves by whole
// points of its width, then moves at most once a second of the song.
bool takesPositionTick(double shown, double ticked, double duration);

struct ContentPadding {
    double horizontal = 0;
    double top = 0;
    double bottom = 0;
    bool operator==(const ContentPadding&) const = default;
};
ContentPadding contentPadding(PlayerLayout layout);

} // namespace larkspin::PlayerViewPolicy
