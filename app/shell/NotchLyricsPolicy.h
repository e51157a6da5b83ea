#pragma once

#include "lyrics/LyricsState.h"
#include "lyrics/LyricsTrackContext.h"

#include <QString>

#include <optional>

// What the notch's lyric lane shows, from the lyrics engine's state: the line
// of the song on display or none, the identity that changes whenever the
// shown line should re-render, and the key under which the lane's measured
// width is kept.
namespace larkspin::NotchLyricsPolicy {

struct Gates {
    bool showNotchLyrics = false;
    // The desktop lyrics show a line: the notch leaves the lyrics to them.
    bool desktopLineVisible = false;
    bool adPlaying = false;
};

bool showLyrics(const Gates& gates);

std::optional<QString> lyricLine(const LyricsState& state, const std::optional<LyricsTrackContext>& context,
                                 const Gates& gates);

QString lyricIdentity(const LyricsState& state);

QString laneKey(const LyricsState& state, bool showArtwork);

} // namespace larkspin::NotchLyricsPolicy
