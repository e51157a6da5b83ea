#pragma once

#include "lyrics/LyricLine.h"

#include <QList>
#include <QString>

// Turns LRC text into sorted lyric lines: line time tags "[mm:ss.xx]", word
// time tags "<mm:ss.xx>" (enhanced LRC) and tag-only lines that mark where the
// singing of the line before them stops. Never fails: text without a single
// valid line tag gives an empty list. Pure and safe from any thread.
namespace larkspin::LRCParser {

QList<LyricLine> parse(const QString& text);

// The number of grapheme clusters of `text` that start before UTF-16 offset
// `utf16End`: how word ends are counted, so that word fills and the text that
// views cut by characters always agree.
qint64 graphemesBefore(QStringView text, qsizetype utf16End);

} // namespace larkspin::LRCParser
