#pragma once

#include "core/Track.h"

#include <QList>
#include <QString>

namespace larkspin {

// Tracks picked from a shared list by position, in order: a match names its
// tracks without copying them.
struct TrackPicks {
    QList<Track> tracks;
    QList<qsizetype> positions;

    qsizetype size() const { return positions.size(); }
    bool isEmpty() const { return positions.isEmpty(); }
    const Track& operator[](qsizetype i) const { return tracks[positions[i]]; }
    // The pick's identity among the results: its video id, else its id.
    const QString& identityAt(qsizetype i) const;
    // The key a list gives the pick's row, "<prefix><i>-<identity>": made
    // only for the rows that are read, unique where the identities are.
    QString keyAt(const QString& prefix, qsizetype i) const;
    // Whether `other` picks the same song at `i`: by position when both pick
    // from the same shared list (no text compared), else by identity.
    bool samePickAt(qsizetype i, const TrackPicks& other) const;
    // The picked tracks copied into a list of their own, in order.
    QList<Track> picked() const;
    // Every track of the list, in order.
    static TrackPicks all(QList<Track> tracks);
};

} // namespace larkspin
