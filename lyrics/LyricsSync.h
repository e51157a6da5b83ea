#pragma once

#include "lyrics/LyricLine.h"

#include <QList>

namespace larkspin::LyricsSync {

// Index of the line being sung at currentTime + offsetSeconds: the last line
// whose start is at or before that time, by binary search over sorted lines;
// -1 before the first line, for an empty list and for a time that is not a
// number.
qint64 getActiveLyricIndex(const QList<LyricLine>& lines, double currentTime, double offsetSeconds);

} // namespace larkspin::LyricsSync
