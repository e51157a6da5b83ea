#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

// What a list of library tracks becomes when the Music app plays it as one
// queue through the scratch playlist. Pure functions.
namespace MusicQueuePolicy {

// The most tracks one queue copies into the scratch playlist; the script
// copies them one Apple event at a time.
inline constexpr qsizetype kMaxTracks = 500;

struct QueuePlan {
    // The first kMaxTracks non-empty entries in the form the scripts use.
    // An entry that normalises to nothing (white space only) stays as the
    // empty text in its place: the copy skips it, as it skips any ID the
    // library does not hold.
    QStringList scriptIDs;
    // 1-based position in the playlist to start at when the target is not
    // found: the start index plus one, kept within 1 and the entry count.
    qsizetype startItem = 1;
    // The target in script form; empty when none was given.
    QString targetID;
    friend bool operator==(const QueuePlan&, const QueuePlan&) = default;
};

// Nothing when no entry is non-empty: such a queue sends no script.
std::optional<QueuePlan> planQueue(const QStringList& persistentIDs, qsizetype startIndex,
                                   const std::optional<QString>& targetPersistentID);

// The scratch playlists this app made, by persistent ID.

// At most this many are remembered: one in use, and the few surplus ones a
// lost reply or a failed deletion left behind.
inline constexpr qsizetype kMaxScratchIDs = 16;

// The IDs to keep from a stored or replied list: those of 16 hex digits, in
// the app's upper-case form, each once, at most kMaxScratchIDs.
QStringList scratchIDs(const QStringList& candidates);
// A scratch script's reply: the line "scratch", then the IDs, a line each.
// None for any other reply (the app not running, a failed run): what the
// app knows stays as it was.
std::optional<QStringList> scratchIDsFromReply(const QString& reply);

} // namespace MusicQueuePolicy

} // namespace larkspin
