#pragma once

#include "core/Playlist.h"
#include "core/Track.h"

#include <QList>
#include <QString>

#include <optional>

// The rules of a YouTube playlist run that need nothing but their inputs:
// how a track is named in a run, how it is found in a list, the order the
// lists are shown in and the repeat mode's reading.
namespace larkspin::PlaylistRunPolicy {

enum class RepeatMode { off, all, one };

// The Up Next overlay's list: the private copy of the running list that
// takes the user's queue edits.
inline constexpr const char* overlayID = "mix-queue";

// The trimmed video ID when there is one, else the trimmed id.
QString queueTrackIdentifier(const Track& track);

// Whether the item answers to the identifier by id, video ID or queue
// identifier (untrimmed fields against the given text).
bool matches(const Track& item, const QString& identifier);

// The first item answering to the trimmed identifier; none for a blank one.
std::optional<qsizetype> resolvedTrackIndex(const QList<Track>& items, const std::optional<QString>& identifier);

// A start index inside the list wins whatever lies there; else the first
// hit of the track's queue identifier, video ID and id, in that order.
std::optional<qsizetype> resolvedTrackIndex(const QList<Track>& items, const Track& track,
                                            std::optional<qsizetype> startIndex);

// The liked list, the regional charts by title, the worldwide chart, then
// every other list by title (case-insensitive, locale-aware); stable.
QList<Playlist> orderedForDisplay(QList<Playlist> playlists);

// "all" and "one" in any case and padding; everything else is off.
RepeatMode normalizedRepeatMode(const QString& raw);

} // namespace larkspin::PlaylistRunPolicy
