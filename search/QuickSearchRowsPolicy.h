#pragma once

#include "core/PlaybackSource.h"
#include "search/QuickSearchRow.h"
#include "search/QuickSearchRows.h"
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

#include <QList>

#include <optional>

// How quick search lays out the rows of a search from what its tiers found:
// pure, so a rule reads the same for every surface.
namespace larkspin::QuickSearchRowsPolicy {

// The network tracks that follow the local ones: each key once, after the
// local tier's keys.
QList<Track> networkAfterLocal(const TrackPicks& local, const QList<Track>& network);

// A source's rows: its instant matches, then the network tier's others.
QuickSearchRows sourceRows(const TrackPicks& local, const QList<Track>& network);

// Under YouTube's own matches while its catalogue is not asked: the hint to
// ask it, or the refusal's web search (and the hint again when a later try
// may work) followed by the next steps.
QList<QuickSearchRow> catalogueOfferRows(std::optional<YouTubeSearchFallbackPolicy::Refusal> refusal,
                                         const QList<QuickSearchRow>& nextSteps);

// The catalogue's songs that are not among the user's own matches, the
// first under "YouTube".
QList<QuickSearchRow> catalogueRows(const TrackPicks& local, const QList<Track>& catalogue);

// The most recent songs under "Recently played", at most six.
QList<QuickSearchRow> recentRows(const QList<Track>& recents);

// Whether the marks of the source and of the first `shown` rows need the
// trademark line under the list.
bool showsMarkDisclaimer(PlaybackSource source, const QuickSearchRows& rows, qsizetype shown);

} // namespace larkspin::QuickSearchRowsPolicy
