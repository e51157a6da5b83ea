#pragma once

#include "desktoplyrics/DesktopLyricsCinema.h"
#include "lyrics/LyricLine.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

// The clock arithmetic of the desktop lyrics' lines. Pure.
//
// Times are lyric times in seconds (the song position as the lyric clock
// reads it, offset included). Character positions count user-perceived
// characters of a line's text, as LyricWord::charEnd does; ranges of them
// are half-open.
namespace larkspin::DesktopLyricsTimeline {

// Characters lower up to, not including, upper.
struct CharRange {
    qsizetype lower = 0;
    qsizetype upper = 0;

    bool isEmpty() const { return upper <= lower; }
    bool operator==(const CharRange&) const = default;
};

// A closed range of lyric times.
struct TimeWindow {
    double lower = 0;
    double upper = 0;

    bool operator==(const TimeWindow&) const = default;
};

// A closed range of line indices.
struct IndexWindow {
    qint64 first = 0;
    qint64 last = 0;

    bool operator==(const IndexWindow&) const = default;
};

// One timed run of characters of a line; end is never before start.
struct Span {
    qsizetype charStart = 0;
    qsizetype charEnd = 0;
    double start = 0;
    double end = 0;

    bool operator==(const Span&) const = default;
};

// The share of a piece filled by a lyric time.
struct FillPoint {
    double fraction = 0;
    double time = 0;

    bool operator==(const FillPoint&) const = default;
};

// What a stage shows, or is asked to show.
struct Moment {
    QString songKey;
    std::size_t signature = 0; // signature() of the scene's lines
    qint64 activeIndex = -1;   // negative before the first line
    double lyricTime = 0;
    bool running = false;
};

// How one moment follows another, and so what the renderer does: build and
// appear, change song, rebuild in place, slide the stack one line, re-time
// the fill, or nothing.
enum class Change { firstScene, newSong, jump, advance, retime, unchanged };

// A hash of the lines' starts and texts (not their ids or word timings),
// stable within one run and never stored: edited or re-timed lyrics differ.
std::size_t signature(const QList<LyricLine>& lines);

Change change(const std::optional<Moment>& from, const Moment& to);

// The maximal runs of characters that are not whitespace.
QList<CharRange> words(const QString& text);

// What the raster draws and fills separately: the words, except that a line
// of fewer than two words and at least seven characters is cut per character.
QList<CharRange> pieces(const QString& text);

// The line's singing end when it lies after its start and, but for the last
// line, before the next line's start.
std::optional<double> markedEnd(const QList<LyricLine>& lines, qsizetype index);

// When a line ends: the next line's start (never before its own start); for
// the last line its singing end when later than its start, else its start +
// 5 s. 0 for an index outside the list.
double lineEnd(const QList<LyricLine>& lines, qsizetype index);

// When the voice stops on a line: its marked end, else its end, estimated
// from its words when more than 10 s of silence would follow. 0 for an index
// outside the list.
double sungEnd(const QList<LyricLine>& lines, qsizetype index);

// The gap after a line, or before the first line, long enough for the
// waiting dots; nothing when there is none (or its times are not finite).
std::optional<TimeWindow> interludeWindow(const QList<LyricLine>& lines, qsizetype after);
std::optional<TimeWindow> introWindow(const QList<LyricLine>& lines);

// When each run of a line's characters is sung: from its timed words when it
// has usable ones, else spread evenly over its pieces up to its sung end.
// Empty for an index outside the list, an empty text or a start that is not
// finite.
QList<Span> spans(const QList<LyricLine>& lines, qsizetype index);

// The fill of the piece `range` of a line of `total` characters: fractions
// rise strictly from 0 to 1, times never fall. Empty for an empty range or
// no spans.
QList<FillPoint> fillKeyframes(CharRange range, const QList<Span>& spans, qsizetype total);

// The share of the piece filled at `time`, in 0...1, linear in time between
// keyframes.
double fillFraction(double time, const QList<FillPoint>& keyframes);

// The line indices that keep a raster around the active one (one beyond the
// top slot, two beyond the bottom one), and the two rasterised ahead. The
// window may reach past either end of the lines; callers skip those.
IndexWindow rasterWindow(qint64 activeIndex, bool single, DesktopLyricsStackShape shape);
QList<qint64> rasterAhead(qint64 activeIndex, bool single, DesktopLyricsStackShape shape);

} // namespace larkspin::DesktopLyricsTimeline
