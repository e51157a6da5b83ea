#pragma once

#include "core/PlaybackSource.h"
#include "lyrics/LyricsTrackContext.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace larkspin {

struct PlayerState;
struct YouTubeTabState;

// Which song the lyrics engine should look up and follow, in its own terms,
// from what the coordinator shows and, for YouTube, from the followed tab.
namespace LyricsContextPolicy {

// How long a tab report counts as current when the display has nothing to
// match it against.
inline constexpr qint64 kFreshTabMs = 15000;

// `activeTrackId` is the Subsonic or local-files store's current track and is
// passed on unchanged for those sources. `tab` is the bridge's newest tab
// state, if any; `nowMs` is milliseconds since 1970; an address on
// `youtubeMusicHost` makes the source YouTube Music. Nothing when there is no
// title to look up.
std::optional<LyricsTrackContext> lyricsTrackContext(PlaybackSource source, const PlayerState& display,
                                                     const std::optional<QString>& activeTrackId,
                                                     const std::optional<YouTubeTabState>& tab, qint64 nowMs,
                                                     QStringView youtubeMusicHost);

} // namespace LyricsContextPolicy

} // namespace larkspin
