#pragma once

#include "core/Playlist.h"
#include "core/QueueItem.h"
#include "core/Track.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Up Next facade's rules over plain lists: finding the playing item,
// keeping the run of play-next requests truthful and where a queued track
// lands.
namespace larkspin::QueuePolicy {

// The first track whose id or video ID is the trimmed identifier, or that
// identifier without a leading "music:"; none for a blank one.
std::optional<qsizetype> indexOfActiveTrack(const QList<Track>& tracks, const std::optional<QString>& identifier);

// The same song: equal ids, or the candidate's trimmed video ID is the playing one's.
bool sameTrack(const Track& playing, const Track& candidate);

// The first item holding the track: by id, or by its trimmed video ID when it has one.
std::optional<qsizetype> findTrack(const QList<QueueItem>& items, const Track& track);

// The run of play-next ids still waiting right after the current item: the
// entries already played (or gone) are dropped from the front, and only the
// part that still sits contiguously after the current item is kept.
QStringList prunePendingRun(QStringList run, const QList<QueueItem>& items, std::optional<qsizetype> currentIndex);

// Where a play-next lands: after the current item and the earlier play-next
// requests (runLength, after the track's own entry was taken out), counting
// the track's removal when it is already queued at foundAt.
qsizetype playNextTarget(std::optional<qsizetype> currentIndex, std::optional<qsizetype> foundAt,
                         qsizetype runLength, qsizetype count);

// The final position of a row dropped on the row at `to`: just before it.
qsizetype dropDestination(qsizetype from, qsizetype to);

// The track ids of the items in order, with the one at `from` moved to end at `to`.
QStringList idsAfterMove(const QList<QueueItem>& items, qsizetype from, qsizetype to);

// The title of the in-app players' queue: the active playlist's, else the
// transient one (possibly none).
std::optional<QString> inAppQueueTitle(const QList<Playlist>& playlists, const std::optional<QString>& activePlaylistId,
                                       const std::optional<QString>& transientTitle);

} // namespace larkspin::QueuePolicy
