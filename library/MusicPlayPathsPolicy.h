#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "sources/music/MusicNowPlaying.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace larkspin {

// How a pick in the application becomes a play in the Music app: which IDs
// a track may be known by there, how a catalogue link is made one the app
// opens, where a scratch queue starts, and when a play is checked. Pure
// functions: no clock, no I/O, no state.
namespace MusicPlayPathsPolicy {

using Duration = std::chrono::milliseconds;

// The scratch playlist the lists the app has no playlist for are played in.
inline const QString kTransientQueueName = QStringLiteral("Larkspin Queue");
// Filling the scratch queue takes the app a while: the context holds the
// picked track that long before it believes another one.
inline constexpr Duration kTransientSelectionGraceWindow{8000};
inline constexpr Duration kTransientQueueInitialDelay{1650};
inline constexpr Duration kPlaylistInitialDelay{850};

// The Music ID of the source URL, the normalised video ID, the normalised
// identifier: in this order, each once, none empty.
QStringList directPersistentIDCandidates(const Track& track);

// The cleaned title, trimmed and lower-cased: what songs are compared by.
QString comparableTitle(const QString& title);

// The canonical ID of the first track of these playlists (searched in the
// order given) with the same comparable title and, when both have one, the
// same artist ignoring case; none for a track without a comparable title.
std::optional<QString> persistentIDFromPlaylists(const Track& track, const QList<Playlist>& playlists);

// The cleaned title when it is worth a second library lookup: not empty and
// not the title itself ignoring case.
std::optional<QString> cleanedTitleForLookup(const QString& title);

// A catalogue web link as one the Music app opens: an "http"/"https" scheme
// becomes "music" and "app=music" is added unless an "app" item is there.
// Text that is no URL comes back unchanged.
QString appleMusicURL(const QString& link);

// The waits before each check that a play reached the app.
QList<Duration> verificationSchedule(bool transient, Duration initialDelay);

// The ID a check expects: the given one, else the track's canonical ID,
// else its video ID, normalised; empty when none.
QString expectedPersistentID(const Track& track, const QString& given);

// Whether a reading of the app is the expected track (by ID when both
// have one) or, failing that, the same song by title and artist.
bool readingIsTrack(const MusicNowPlaying& reading, const Track& track, const QString& expectedID);
// The cleaned titles, lower-cased, equal or one inside the other, and the
// artists likewise (any artist when none is wanted).
bool readingIsSong(const MusicNowPlaying& reading, const QString& title, const QString& artist);

// --- The scratch queue -------------------------------------------------------

// Whether a track of the list is the one the user picked: at the picked
// position, or the same normalised ID, or the same title/artist key. Tracks
// without an ID or without a key never match each other on it: an untitled
// track is not every other untitled track.
bool isPreferredTrack(const Track& candidate, qsizetype position, const Track& preferred,
                      std::optional<qsizetype> preferredIndex);

// The list's resolved IDs in order (a track without one skipped) and the
// position in them of the first preferred track; none when none is.
struct QueueStart {
    QStringList resolved;
    std::optional<qsizetype> start;
};
QueueStart pickQueueStart(const QList<Track>& tracks, const QList<std::optional<QString>>& ids,
                          const Track& preferred, std::optional<qsizetype> preferredIndex);

// The picked track's own ID as the start: its first place in the list,
// else put in front.
QueueStart recoverQueueStart(QStringList resolved, const QString& preferredID);

// What the app is handed: the playable IDs, where to start and the ID there.
struct ResolvedTransientQueue {
    QStringList ids;
    qsizetype startIndex = 0;
    QString targetPersistentID;
    friend bool operator==(const ResolvedTransientQueue&, const ResolvedTransientQueue&) = default;
};
// The target is the resolved ID at the start; the start in the playable
// list is that target's first place there, else the start kept within the
// list. None when nothing is playable.
std::optional<ResolvedTransientQueue> finishQueue(const QStringList& resolved, qsizetype startIndex,
                                                   const QStringList& playable);

} // namespace MusicPlayPathsPolicy

} // namespace larkspin
