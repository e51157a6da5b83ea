#pragma once

#include "core/PlaybackSource.h"
#include "core/Track.h"
#include "search/QuickSearchCandidates.h"
#include "search/QuickSearchNextStepPolicy.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// What one source offers quick search at this moment: whether it can be
// picked, what stands in the way of searching it, the name it goes by, its
// instant tier over the lists it already holds and its network tier. The
// composition root makes one per source; main thread, asking its stores each
// time and keeping no state of a search.
class QuickSearchSource {
public:
    enum class AvailabilityKind { ready, notice, blocked };
    struct Availability {
        AvailabilityKind kind = AvailabilityKind::ready;
        QString line;
    };

    // What a network search found: the tier's tracks when it has new ones,
    // and the status line it leaves.
    struct Found {
        std::optional<QList<Track>> tracks;
        std::optional<QString> line;
        // The line only stands when no earlier one does.
        bool keepsEarlierLine = false;
    };

    // Matches the query in the candidate lists, list by list in order,
    // narrowing the last match while the user types on.
    using Narrow = std::function<TrackPicks(const QList<QList<Track>>& lists)>;

    virtual ~QuickSearchSource() = default;

    virtual PlaybackSource source() const = 0;
    // The name quick search shows; the profile's unless the source knows better.
    virtual QString name() const;
    virtual bool isSelectable() const = 0;
    virtual Availability availability() const = 0;
    virtual TrackPicks instantResults(const QString& trimmedQuery, const Narrow& narrow) = 0;
    // The recently played songs shown under an empty query, newest first.
    virtual QList<Track> recents() const { return {}; }

    // The next steps the source offers when it cannot answer a query.
    virtual QuickSearchNextStepPolicy::SourceKind nextSteps() const
    {
        return QuickSearchNextStepPolicy::SourceKind::other;
    }
    // Playing the row takes a while (it is looked up first): the search
    // shows it is busy and stays open until the play has answered.
    virtual bool playIsSlow(const Track&) const { return false; }

    // Whether the source has a network tier to search now.
    virtual bool hasNetworkTier() const { return false; }
    // Nothing once `stale` answers true after a wait. A source that finds a
    // first part early (the Music library before its catalogue) hands it to
    // `first` while it asks for the rest.
    virtual QCoro::Task<std::optional<Found>> networkSearch(QString query, std::function<bool()> stale,
                                                            std::function<void(const Found&)> first);
};

} // namespace larkspin
