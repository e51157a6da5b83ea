#pragma once

#include "core/Text.h"

#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// The timing of one word inside a line.
struct LyricWord {
    double timeSeconds = 0;
    // Grapheme clusters of the line's text that have been sung once this word
    // is complete; strictly increasing within a line, the first at least 1.
    qint64 charEnd = 0;

    friend bool operator==(const LyricWord&, const LyricWord&) = default;
};

// One line of lyrics; lists of lines are sorted by timeSeconds.
struct LyricLine {
    QString id;                 // unique within one list of lines
    double timeSeconds = 0;     // 0 for every line of unsynchronised lyrics
    QString text;
    std::optional<QList<LyricWord>> words;      // at least two words when present
    std::optional<double> singingEndSeconds;    // singing stops before the next line

    friend bool operator==(const LyricLine& a, const LyricLine& b)
    {
        return a.id == b.id && a.timeSeconds == b.timeSeconds && Text::canonicalEqual(a.text, b.text)
               && a.words == b.words && a.singingEndSeconds == b.singingEndSeconds;
    }
    friend bool operator!=(const LyricLine& a, const LyricLine& b) { return !(a == b); }
};

} // namespace larkspin
