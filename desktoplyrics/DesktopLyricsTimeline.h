#pragma once

#include "lyrics/LyricLine.h"

#include <QList>

// The clock arithmetic of the desktop lyrics' lines. Pure.
namespace larkspin::DesktopLyricsTimeline {

// When a line ends: the next line's start (never before its own start); for
// the last line its singing end when later than its start, else its start +
// 5 s. 0 for an index outside the list.
double lineEnd(const QList<LyricLine>& lines, qsizetype index);

} // namespace larkspin::DesktopLyricsTimeline
