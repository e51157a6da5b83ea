#pragma once

#include "search/QuickSearchRows.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace larkspin {

// The instant tier's candidates of one source: the tracks of its lists in
// order, each with "title artist" lower-cased once and the number of its
// result key, so a keystroke tests the words against ready texts and drops
// repeated results without hashing. Main thread.
class QuickSearchCandidates {
public:
    struct Match {
        QStringList words;
        // Every candidate holding the words, repeats included: what the
        // next, longer query narrows.
        QList<qsizetype> holding;
        // The first candidate of each key among them, in order.
        TrackPicks results;
        int revision = -1;
    };

    // The candidates of these lists, in order. Indexed again only when a
    // track differs from the one indexed at its place; the stores hand out
    // shared texts, so an unchanged list costs a pointer test per track.
    void update(const QList<QList<Track>>& lists);
    // The tracks whose lower-cased "title artist" holds every word of the
    // query. When the query narrows `previous` on the same candidates, only
    // its candidates are tested again.
    Match match(const QString& query, const Match& previous) const;

    // The query lower-cased and split on white space.
    static QStringList words(const QString& query);
    // Every text holding the next words holds the previous ones: each
    // previous word lies inside some next word.
    static bool narrows(const QStringList& previous, const QStringList& next);

    int revision() const { return revision_; }

private:
    bool holdsAll(qsizetype candidate, const QStringList& words) const;

    QList<Track> tracks_;
    QStringList texts_;
    QList<qsizetype> keyNumbers_;
    qsizetype keyCount_ = 0;
    int revision_ = 0;
};

} // namespace larkspin
