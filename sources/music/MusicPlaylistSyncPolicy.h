#pragma once

#include "core/Track.h"
#include "sources/music/MusicRepeatMode.h"

#include <QString>

#include <chrono>
#include <optional>

namespace larkspin {

// How the playlist context of the Music app follows what the app really
// plays: the identities it compares tracks by, and what one display state
// does to the context. Pure functions: no clock, no I/O, no state.
namespace MusicPlaylistSyncPolicy {

using Duration = std::chrono::milliseconds;

inline constexpr Duration kIdleAdvanceDelay{950};
inline constexpr Duration kMismatchDeactivateDelay{1800};
// How long a track the context asked the app to play shields it from idle
// and mismatch handling; scratch-queue plays take the longer window.
inline constexpr Duration kEnforcedGraceWindow{2400};
inline constexpr Duration kScratchQueueGraceWindow{8000};

// Trimmed; a leading "music:" dropped; then the persistent ID's canonical
// form, or the lower-cased text when it is none. Blank gives the empty text.
QString normalizedMusicTrackID(const QString& raw);

// The Music ID of the source URL, else the normalised video ID, else the
// normalised identifier; none when all three are empty.
std::optional<QString> canonicalTrackID(const Track& track);

// What the context keys a track by: its canonical ID, else its own
// identifier, trimmed.
QString indexKey(const Track& track);

// The cleaned, lower-cased title and the lower-cased artist; none without a
// title, so that two untitled tracks never count as the same song.
std::optional<QString> titleArtistKey(const QString& title, const QString& artist);

// Lists played through the scratch queue rather than as the app's own
// playlist: mixes and both favourites lists.
bool isTransientPlaylist(const QString& playlistID);

// "all" and "one" in any case and padding; everything else is off.
MusicRepeatMode normalizedRepeatMode(const QString& raw);

// "playing", "paused" and "idle"; the context ignores every other state.
bool isFollowedState(const QString& state);

} // namespace MusicPlaylistSyncPolicy

} // namespace larkspin
