/*
 * Finds the object for a source and runs instant searches through it, with one candidate matcher
 * and one last match shared by all sources.
 */
#include "search/QuickSearchSources.h"

#include <algorithm>

namespace larkspin {

QuickSearchSources::QuickSearchSources(QuickSearchLibrary& library, QList<QuickSearchSource*> sources)
    : library_(library), sources_(std::move(sources))
{
}

QuickSearchSource& QuickSearchSources::of(PlaybackSource source) const
{
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [source](const QuickSearchSource* candidate) { return candidate->source() == source; });
    // The list given to the constructor must hold every source that is asked for; the assert
    // checks this in debug builds only.
    Q_ASSERT(found != sources_.end());
    return **found;
}

bool QuickSearchSources::appleMusicConnected() const
{
    // Without the Music app nothing may send the user to Apple Music.
    return of(PlaybackSource::music).isSelectable() && library_.appleMusicStatus() == MusicAccessStatus::authorized;
}

TrackPicks QuickSearchSources::instantResults(PlaybackSource source, const QString& trimmedQuery)
{
    // Captures the query by reference, so a source may call this only during instantResults and
    // must not keep it. The lists are updated before matching, and the previous match goes in as
    // the starting point.
    return of(source).instantResults(trimmedQuery, [this, &trimmedQuery](const QList<QList<Track>>& lists) {
        candidates_.update(lists);
        lastMatch_ = candidates_.match(trimmedQuery, lastMatch_);
        return lastMatch_.results;
    });
}

bool QuickSearchSources::searchesNetwork(PlaybackSource source, const QString& query) const
{
    // "a" stays with the instant tier; "ab" may go to the network.
    return query.size() >= 2 && of(source).hasNetworkTier();
}

} // namespace larkspin
