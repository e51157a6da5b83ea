#include "core/TrackPicks.h"

#include <numeric>

namespace larkspin {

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
    picks.positions.resize(tracks.size());
    std::iota(picks.positions.begin(), picks.positions.end(), qsizetype(0));
    picks.tracks = std::move(tracks);
    return picks;
}

} // namespace larkspin
