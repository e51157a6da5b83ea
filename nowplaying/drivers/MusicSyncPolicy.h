#pragma once

#include "core/PlayerState.h"
#include "nowplaying/MusicCache.h"
#include "nowplaying/RepeatModeState.h"
#include "sources/music/MusicNowPlaying.h"
#include "sources/music/MusicTrackMetadata.h"

#include <QString>

#include <optional>

namespace larkspin {

// The rules by which the Music driver holds its display against the Music
// app's late readings: probes around a track's end, the expected selection,
// the metadata look-up, the repeat hold and what a reading publishes. Pure
// functions over the values they are given; times in seconds since 1970.
namespace MusicSyncPolicy {

// ---- text rules
// TitleCleaner's title, trimmed and lower-cased.
QString normalisedTitle(const QString& title);
// Trimmed and lower-cased.
QString normalisedArtist(const QString& artist);
// The Music ID in the display's "music:" address, trimmed; empty when none.
QString displayMusicID(const PlayerState& display);

// ---- probes around a track change (the Music source selected)
// The reading is the track on display: by persistent ID when both have one,
// else by normalised title and, when both have one, artist.
bool matchesDisplayTrack(const MusicNowPlaying& reading, const PlayerState& display);
// The last 1.35 s of a playing track longer than 20 s, at most once every
// 2 s since `lastArmedAt`.
bool shouldArmTrackEndingRefresh(const MusicNowPlaying& reading, const PlayerState& display, double now,
                                 double lastArmedAt);
// The display plays near the end of a track longer than 15 s and the
// playing reading is back at the start.
bool shouldProbeAutoAdvance(const MusicNowPlaying& reading, const PlayerState& display);
// Between two playing readings the position jumped from well into the track
// back to its start.
bool shouldProbePositionWrap(const MusicNowPlaying& previous, const MusicNowPlaying& current);
// The display marked as advancing to the next track, at `position` (not
// below 0) and, when above 0, `duration`.
PlayerState autoAdvancePending(const PlayerState& display, double position, double duration, qint64 nowMs);

// ---- the expected selection (a track the user chose here)
struct ExpectedSelection {
    QString key;
    double at = 0;
    QString title;
    QString artist;
    QString album;
    QString persistentID;
};
// The reading's resolved ID or normalised title names the expected track.
bool matchesExpected(const std::optional<ExpectedSelection>& expected, const QString& resolvedPersistentID,
                     const QString& readingNormalisedTitle);

struct ExpectedCheck {
    enum class Outcome { goOn, clearAndGoOn, drop };
    Outcome outcome = Outcome::goOn;
    // The line logged; empty for none.
    QString logLine;
    // The refresh burst a drop starts (never aggressive); empty for none.
    QString refreshReason;
};
// Measures a reading about to be published against the expectation.
ExpectedCheck checkExpected(const std::optional<ExpectedSelection>& expected, const QString& resolvedPersistentID,
                            const QString& title, const QString& artist, const QString& album, double now);

// ---- the metadata look-up by persistent ID
// The title, artist and album the look-up found (trimmed) replace the ones
// given, each only where it found one; false when it found none at all.
bool fillFromMetadata(const MusicTrackMetadata& found, QString& title, QString& artist, QString& album);
struct HydrationMemory {
    std::optional<QString> persistentID;
    double until = 0;
    double lastAttemptAt = 0;
};
// Whether a reading's metadata is looked up by its persistent ID (updates
// `memory`). Only a new ID opens a 4 s window for it; within that window a
// look-up runs at most every 0.35 s. A reading of the ID already shown and
// published is never looked up: its metadata is the app's own.
bool shouldHydrate(const MusicNowPlaying& reading, const PlayerState& display,
                   const std::optional<QString>& lastPersistentID, HydrationMemory& memory, double now);

// ---- the repeat mode a reading shows
struct RepeatHold {
    RepeatModeState shown = RepeatModeState::off;
    std::optional<RepeatModeState> override;
    double overrideUntil = 0;
    bool operator==(const RepeatHold&) const = default;
};
// An app reporting "off" never replaces a shown "all" or "one"; a held mode
// beats the app until the app reports it or the hold expires.
RepeatHold applyReadingRepeat(const RepeatHold& hold, RepeatModeState incoming, double now);

// ---- what a reading publishes
// The nine fields that make a full publication: state, track, artist,
// album, artwork address, address, track key, pending and loading.
QString signature(const PlayerState& state);
// The display moved by a reading of the same signature: the state, a
// duration off by more than 0.25 s, a position off by more than 0.18 s or
// wrapped. None when nothing moved enough.
std::optional<PlayerState> lightUpdate(const PlayerState& current, const PlayerState& built, bool playing,
                                       qint64 nowMs);

// ---- a Music app that gives no reading
// The cached track, idle; else the display, idle.
PlayerState fallbackState(const PlayerState& display, const std::optional<MusicCache>& cache, bool syncing);

// ---- the end of a sync
struct SyncEnd {
    // Readings are taken as they come for 2 s and a burst starts.
    bool skipSettle = false;
    // A play that did not take is sent once more.
    bool playOnce = false;
    // The loading mark goes with the pending mark.
    bool clearsLoading = false;
};
SyncEnd syncEnd(const QString& reason, const std::optional<QString>& expectedState, const PlayerState& display);

} // namespace MusicSyncPolicy

} // namespace larkspin
