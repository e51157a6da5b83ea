#pragma once

#include "core/Track.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

// The keys of one playlist's tracks, built once so that following the Music
// app on every display state is a few hash lookups, not a scan of the list.
struct PlaylistTrackIDIndex {
    // The tracks the index was built from: it fits a playlist only while
    // its items are these (a shared list compares at once).
    QList<Track> items;
    // Per track, in order: the index key and its normalised form (empty
    // where it has none).
    QStringList canonical;
    QStringList normalized;
    // The non-empty index keys.
    QSet<QString> ids;
    // The canonical IDs and title/artist keys the tracks have: the
    // playlist's membership.
    QSet<QString> canonicalIDs;
    QSet<QString> titleArtistKeys;

    static PlaylistTrackIDIndex build(const QList<Track>& items);

    // The first position whose index key, identifier or video ID is the
    // given ID, or whose normalised key is its normalised form.
    std::optional<qsizetype> firstPosition(const QString& trackID) const;
    bool holdsNormalized(const QString& normalizedID) const;
    // The first track with this title/artist key, as its canonical ID or
    // identifier.
    std::optional<QString> matchingTrackID(const QString& titleArtistKey) const;

private:
    QHash<QString, qsizetype> firstByKey_;
    QHash<QString, qsizetype> firstByID_;
    QHash<QString, qsizetype> firstByVideoID_;
    QHash<QString, qsizetype> firstByNormalized_;
    QHash<QString, qsizetype> firstByTitleArtistKey_;
};

} // namespace larkspin
