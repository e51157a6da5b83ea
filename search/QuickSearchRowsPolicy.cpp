/*
 * Builds the row lists of quick search from tracks that are already found, without searching or
 * keeping state. Duplicates are recognised by resultKey, and the user's own matches win over
 * network and catalogue tracks with the same key. Row ids join a prefix, a position and that key,
 * so they stay distinct within a list. The last function looks at finished rows and decides
 * whether the trademark line is due.
 */
#include "search/QuickSearchRowsPolicy.h"

#include "search/QuickSearchSourceMarkPolicy.h"

#include <QSet>

namespace larkspin::QuickSearchRowsPolicy {

using Refusal = YouTubeSearchFallbackPolicy::Refusal;
using Row = QuickSearchRow;

// Keeps the network's order. The set starts with the local keys and gains each key that is let
// through: local a, b and network b, c, c, d give c, d.
QList<Track> networkAfterLocal(const TrackPicks& local, const QList<Track>& network)
{
    QList<Track> out;
    if (network.isEmpty())
        return out;
    QSet<QString> seen;
    seen.reserve(local.size() + network.size());
    for (qsizetype i = 0; i < local.size(); ++i)
        seen.insert(resultKey(local[i]));
    for (const Track& track : network) {
        const QString& key = resultKey(track);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(track);
    }
    return out;
}

QuickSearchRows sourceRows(const TrackPicks& local, const QList<Track>& network)
{
    QuickSearchRows rows(u"row-"_qs, std::nullopt, local);
    const QList<Track> more = networkAfterLocal(local, network);
    // Numbering carries on after the local tracks: with three of them, the first network row is
    // "row-3-" and its key.
    for (qsizetype i = 0; i < more.size(); ++i)
        rows.append(Row::ofTrack(u"row-"_qs + QString::number(local.size() + i) + u'-' + resultKey(more[i]), more[i]));
    return rows;
}

QList<Row> catalogueOfferRows(std::optional<Refusal> refusal, const QList<Row>& nextSteps)
{
    if (!refusal)
        return {Row::hint()};
    QList<Row> rows{Row::webFallback(*refusal)};
    // A busy refusal gives web search, hint, next steps; one outside these three gives web search,
    // next steps.
    if (*refusal == Refusal::busy || *refusal == Refusal::unreachable || *refusal == Refusal::unavailable)
        rows.append(Row::hint());
    rows.append(nextSteps);
    return rows;
}

// Only the local matches are filtered out. Repeats within the catalogue stay, and the running
// number keeps their ids apart.
QList<Row> catalogueRows(const TrackPicks& local, const QList<Track>& catalogue)
{
    QSet<QString> localKeys;
    for (qsizetype i = 0; i < local.size(); ++i)
        localKeys.insert(resultKey(local[i]));
    QList<Row> rows;
    for (const Track& track : catalogue) {
        if (localKeys.contains(resultKey(track)))
            continue;
        // Counts the rows kept, not catalogue positions, so the header lands on the first visible
        // song even when earlier ones were skipped.
        const qsizetype added = rows.size();
        rows.append(Row::ofTrack(QStringLiteral("catalogue-%1-").arg(added) + resultKey(track), track,
                                 added == 0 ? std::optional(QStringLiteral("YouTube")) : std::nullopt));
    }
    return rows;
}

QList<Row> recentRows(const QList<Track>& recents)
{
    static constexpr qsizetype kMostRecents = 6;
    QList<Row> rows;
    for (qsizetype i = 0; i < std::min(recents.size(), kMostRecents); ++i)
        rows.append(Row::ofTrack(QStringLiteral("recent-%1-").arg(i) + resultKey(recents[i]), recents[i],
                                 i == 0 ? std::optional(QStringLiteral("Recently played")) : std::nullopt));
    return rows;
}

bool showsMarkDisclaimer(PlaybackSource source, const QuickSearchRows& rows, qsizetype shown)
{
    using namespace QuickSearchSourceMarkPolicy;
    // The selected source's mark counts as well, so if that is Spotify's, a single Apple Music row
    // among those shown is enough.
    QList<Mark> marks{mark(sourceFor(source))};
    const qsizetype count = std::min<qsizetype>(rows.size(), shown);
    for (qsizetype i = 0; i < count; ++i) {
        const QuickSearchRow& row = rows[i];
        if (row.kind == QuickSearchRow::Kind::target) {
            // The two enums meet through their names; a target whose name matches no source adds
            // no mark.
            if (const auto target = sourceFromString(RecognitionPolicy::toString(row.target)))
                marks.append(mark(*target));
        } else if (row.kind == QuickSearchRow::Kind::nextStep) {
            if (row.step == QuickSearchNextStepPolicy::Step::searchSpotifyApp)
                marks.append(Mark::spotifyOfficial());
            else if (row.step == QuickSearchNextStepPolicy::Step::searchAppleMusicInstead)
                marks.append(Mark::musicAppIcon());
        }
    }
    return showsDisclaimer(marks);
}

} // namespace larkspin::QuickSearchRowsPolicy
