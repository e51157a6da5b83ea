/*
 * Resolves each pick through its position in the list and names it by its identity, which both the
 * row key and the comparison across different lists rely on.
 */
#include "core/TrackPicks.h"

#include <QStringBuilder>

#include <numeric>

namespace larkspin {

const QString& TrackPicks::identityAt(qsizetype i) const
{
    const Track& track = (*this)[i];
    return track.videoID.isEmpty() ? track.id : track.videoID;
}

QString TrackPicks::keyAt(const QString& prefix, qsizetype i) const
{
    // Prefix "q", row 2 and identity "abc" give "q2-abc".
    return prefix % QString::number(i) % QLatin1Char('-') % identityAt(i);
}

bool TrackPicks::samePickAt(qsizetype i, const TrackPicks& other) const
{
    // Copies of a QList share one buffer until one is changed, so here equal positions mean the
    // same track.
    if (tracks.constData() == other.tracks.constData()) {
        return positions[i] == other.positions[i];
    }
    return identityAt(i) == other.identityAt(i);
}

QList<Track> TrackPicks::picked() const
{
    QList<Track> out;
    out.reserve(positions.size());
    for (const qsizetype at : positions) {
        out.append(tracks[at]);
    }
    return out;
}

TrackPicks TrackPicks::all(QList<Track> tracks)
{
    TrackPicks picks;
    // Sized before `tracks` is moved from below.
    picks.positions.resize(tracks.size());
    std::iota(picks.positions.begin(), picks.positions.end(), qsizetype(0));
    picks.tracks = std::move(tracks);
    return picks;
}

} // namespace larkspin
