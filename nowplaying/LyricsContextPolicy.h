#pragma once

#include "lyrics/LyricsTrackContext.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace larkspin {

struct PlayerState;
struct YouTubeTabState;

// Which song the lyrics engine should look up and follow, in its own terms,
// from what the coordinator shows and, for YouTube, from the followed tab.
// Each driver picks the rule for its source.
namespace LyricsContextPolicy {

// How long a tab report counts as current when the display has nothing to
// match it against.
inline constexpr qint64 kFreshTabMs = 15000;

// The shown state as it stands, looked up as `source`; `trackId` is the
// in-app store's current track, passed on unchanged. Nothing when there is no
// title to look up.
std::optional<LyricsTrackContext> displayContext(LyricsSource source, const PlayerState& display,
                                                 const std::optional<QString>& trackId);

// A YouTube display, with what it lacks taken from the followed tab when the
// tab is on the same video. `tab` is the bridge's newest tab state, if any;
// `nowMs` is milliseconds since 1970; an address on `youtubeMusicHost` makes
// the source YouTube Music. Nothing when there is no title to look up.
std::optional<LyricsTrackContext> youtubeContext(const PlayerState& display, const std::optional<YouTubeTabState>& tab,
                                                 qint64 nowMs, QStringView youtubeMusicHost);

} // namespace LyricsContextPolicy

} // namespace larkspin
