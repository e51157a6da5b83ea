#pragma once

#include "core/PlayerState.h"
#include "nowplaying/RepeatModeState.h"
#include "sources/music/MusicNowPlaying.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace larkspin {

// How the Music app's player-info notifications become readings, which of
// them are stale, which position a reading shows and when a notification
// beats a polled reading. Pure functions; times in seconds since 1970.
namespace MusicSnapshotPolicy {

// The notification names the Music app broadcasts its player changes under.
inline constexpr char playerInfoName[] = "com.apple.Music.playerInfo";
inline constexpr char legacyPlayerInfoName[] = "com.apple.iTunes.playerInfo";

// The reading a notification's user information gives. Keys match in any
// case (of keys equal after lower-casing, the first in key order counts);
// values of unexpected kinds are skipped; every number in the reading is
// finite. A repeat mode the information lacks is `current`. None for no or
// empty information, or a stopped player without any track data.
std::optional<MusicNowPlaying> musicSnapshotFromPlayerInfo(const std::optional<QVariantMap>& userInfo,
                                                           RepeatModeState current);

// The Music driver's sync as the rules below read it.
struct SyncFacts {
    // The Music app is the selected source.
    bool selected = false;
    bool syncing = false;
    // What the running sync expects; none for a track change.
    std::optional<QString> expectedState;
    double syncStartedAt = 0;
    // Until then readings are taken as they come.
    double acceptReadingsUntil = 0;
};

// A notification that repeats the displayed title without a persistent ID
// right after a skip or at the wrap to the next track.
bool isStalePlayerInfo(const MusicNowPlaying& reading, const PlayerState& display, const SyncFacts& sync, double now);

// The position a reading shows: a reported zero of the track on display is
// a hiccup, unless the track really wrapped or another one starts.
double resolvedDisplayPosition(double incoming, const QString& mappedState, const QString& persistentID,
                               const QString& title, const QString& artist, const PlayerState& display);

// The last accepted notification, for the rule below.
struct RecentPlayerInfo {
    MusicNowPlaying reading;
    double at = 0;
    // Until then it wins over a poll that still shows another track.
    double overrideUntil = 0;
};
// The notification to show in place of a polled reading; none when the poll
// is as new or newer.
std::optional<MusicNowPlaying> preferredRecentPlayerInfo(const std::optional<RecentPlayerInfo>& recent,
                                                         const MusicNowPlaying& polled, const PlayerState& display,
                                                         const SyncFacts& sync, double now);

// The display a notification shows at once, before the reconciliation; none
// when it carries no title, artist or album.
std::optional<PlayerState> fastPathState(const MusicNowPlaying& reading, const PlayerState& display, bool syncing,
                                         qint64 nowMs);

} // namespace MusicSnapshotPolicy

} // namespace larkspin
