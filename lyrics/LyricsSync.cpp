/*
 * Finds the line to highlight for a playback time, relying on lines sorted by start.
 */
#include "lyrics/LyricsSync.h"

#include <cmath>

namespace larkspin::LyricsSync {

qint64 getActiveLyricIndex(const QList<LyricLine>& lines, double currentTime, double offsetSeconds)
{
    if (lines.isEmpty()) {
        return -1;
    }
    const double t = currentTime + offsetSeconds;
    if (std::isnan(t) || t < lines.front().timeSeconds) {
        return -1;
    }
    qint64 lo = 0;
    qint64 hi = lines.size();
    // Lines before lo have started, those from hi on have not. Starts 0, 5, 9 at time 6 end with
    // lo = 2, so index 1.
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (t >= lines[mid].timeSeconds) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo - 1;
}

} // namespace larkspin::LyricsSync
