#pragma once

#include "core/Track.h"
#include "sources/music/MusicRepeatMode.h"

#include <QList>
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

// One display state of the Music source, as the sync reads it against the
// active playlist. Fields past `state` matter only for the states and
// branches that read them.
struct SyncInputs {
    QString state; // "playing", "paused" or "idle"
    MusicRepeatMode repeatMode = MusicRepeatMode::off;
    bool cycleCompleted = false;

    // The player's track against the playlist.
    bool hasCurrentID = false;          // the state's URL names a Music ID
    bool currentIDNormalizes = false;   // and that ID has a normalised form
    bool hasCurrentKey = false;         // the state has a title/artist key
    bool member = false;                // its ID or its key is in the playlist
    bool repeatOneDrift = false;        // active and current IDs both known and different
    bool currentIDInIndex = false;      // some track's normalised key is the current ID
    bool transientPlaylist = false;

    // The track the context last asked the app to play.
    bool pendingSelection = false;
    bool landedOnPending = false;
    Duration pendingAge{0};
    Duration pendingWindow = kEnforcedGraceWindow;

    // How long the app has been idle, or playing a track outside the list;
    // none while not waiting.
    std::optional<Duration> idleAge;
    std::optional<Duration> mismatchAge;
};

enum class SyncAction {
    ignore,            // nothing changes
    startIdleWait,     // the app went idle: start timing it
    follow,            // the app plays a track of the list: it becomes current
    landed,            // the app reached the track asked for
    startMismatchWait, // a track outside the list: start timing it
    enforce,           // start a track of the list (attempts in order), else exit
    exit,              // leave the context
};

enum class Enforcement {
    next,   // the next track of the list; may find none
    repeat, // the list again, or the current track again
};

struct Attempt {
    Enforcement kind;
    QString reason;
    friend bool operator==(const Attempt&, const Attempt&) = default;
};

struct SyncDecision {
    SyncAction action = SyncAction::ignore;
    // enforce: the first attempt that starts a track ends the update.
    QList<Attempt> attempts;
    // exit, and enforce when no attempt starts a track.
    QString exitReason;
    // The pending window has passed: the selection is dropped before acting.
    bool clearsPending = false;
    friend bool operator==(const SyncDecision&, const SyncDecision&) = default;
};

SyncDecision decide(const SyncInputs& inputs);

// The Music log's line for an automatic exit of the context.
QString autoExitLine(const QString& exitReason, const QString& playlistID);

} // namespace MusicPlaylistSyncPolicy

} // namespace larkspin
