#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "library/LossyArray.h"
#include "library/RecentTrack.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

// The rules of the recent history: which displayed states are plays, what
// entry a play makes, when two entries are the same song, the list after a
// play, the file's lossy reading and its repair. Whether a local artwork file
// is gone is asked through the function passed in.
namespace larkspin::RecentHistoryPolicy {

inline constexpr int maxItems = 20;

using DeadArtwork = std::function<bool(const QString& reference)>;

// Whether a displayed state is the active source's own play: never while a
// YouTube ad shows, and only the source's own plays (its profile's scheme).
bool isSourcePlay(const PlayerState& state, PlaybackSource source, bool youTubeAdPlaying);

// The entry a playing or paused state with a real title makes, or nothing.
std::optional<RecentTrack> entryFor(const PlayerState& state, double nowSeconds);
// What entryFor reads of a state: states with equal inputs make the same
// entry but for its time.
struct EntryInputs {
    QString track;
    QString artist;
    QString state;
    QString artPath;
    QString artURL;
    QString url;
    bool pending = false;
    bool metaLoading = false;
    friend bool operator==(const EntryInputs&, const EntryInputs&) = default;
};
EntryInputs entryInputs(const PlayerState& state);

bool sameSong(const RecentTrack& a, const RecentTrack& b);

// The list with the new entry in front, its earlier plays merged into it
// (artist and artwork it lacks) and removed, cut to 20. Unchanged for a junk title.
QList<RecentTrack> inserted(const QList<RecentTrack>& items, const RecentTrack& entry);

// Whether the entry is the list's first one played again (nothing else of it
// changed), so that the list after the play only differs in its time.
bool isReplayOfFirst(const QList<RecentTrack>& items, const RecentTrack& entry);
// Whether two lists differ only in when their songs were played.
bool differsOnlyInPlayedAt(const QList<RecentTrack>& a, const QList<RecentTrack>& b);

using Decoded = LossyArray<RecentTrack>;
// Nothing when the bytes are not JSON or the top level is not an array.
std::optional<Decoded> decode(const QByteArray& bytes);
QByteArray encode(const QList<RecentTrack>& items);

// What a load keeps: no junk titles, the newest play of each song, no entry
// whose untrimmed video ID only pretends to be an older one's, and no dead
// local artwork.
QList<RecentTrack> cleanedOnLoad(const QList<RecentTrack>& elements, const DeadArtwork& dead);
RecentTrack withoutDeadLocalArtwork(const RecentTrack& entry, const DeadArtwork& dead);

} // namespace larkspin::RecentHistoryPolicy
