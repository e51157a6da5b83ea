#pragma once

#include "core/PlaybackSource.h"
#include "search/QuickSearchCandidates.h"
#include "search/QuickSearchLibrary.h"
#include "search/QuickSearchSource.h"

#include <QList>
#include <QString>

namespace larkspin {

// Quick search's sources, one QuickSearchSource each, and what a search
// keeps between keystrokes: the last instant match, so that typing on
// narrows it. Main thread; the sources belong to the composition root.
class QuickSearchSources {
public:
    QuickSearchSources(QuickSearchLibrary& library, QList<QuickSearchSource*> sources);

    // The source's own quick search; every source has one.
    QuickSearchSource& of(PlaybackSource source) const;
    bool appleMusicConnected() const;

    TrackPicks instantResults(PlaybackSource source, const QString& trimmedQuery);
    // Whether the source searches a network tier for this query now.
    bool searchesNetwork(PlaybackSource source, const QString& query) const;

private:
    QuickSearchLibrary& library_;
    QList<QuickSearchSource*> sources_;
    QuickSearchCandidates candidates_;
    QuickSearchCandidates::Match lastMatch_;
};

} // namespace larkspin
