#pragma once

#include <QString>

namespace larkspin::LyricTextPolicy {

// The most characters a lyric view lays out. A real line is far shorter; a
// broken file can hand over one "line" of a hundred kilobytes, which would
// take the text layout long enough to stall the panel.
inline constexpr qsizetype kMaxCharacters = 1000;

// What a lyric row shows for a line: "♪" for an empty line; control
// characters (tabs, line breaks, escapes) as spaces, since a line is one line;
// text beyond kMaxCharacters cut off with "…" (never inside a surrogate pair).
QString displayText(const QString& text);

} // namespace larkspin::LyricTextPolicy
