/*
 * Works out when each part of a lyric line is sung, how far its fill has come, and what kind of
 * change lies between two moments of a stage. A line's text is cut into words or single
 * characters, its end is taken from a mark, the next line or a guess, and the two give timed
 * spans. fillKeyframes reads a range of characters off those spans, and fillFraction interpolates
 * between the keyframes. Positions count graphemes, not QChars. The functions share no state, and
 * many comparisons are written negated so that a NaN takes the cautious branch.
 */
#include "desktoplyrics/DesktopLyricsTimeline.h"

#include "core/Text.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace larkspin::DesktopLyricsTimeline {

namespace {

// Lyric times come from outside; these bounds let a NaN give way to the
// bound instead of spreading through the arithmetic.
double atLeast(double value, double bound)
{
    return value > bound ? value : bound;
}

double atMost(double value, double bound)
{
    return value < bound ? value : bound;
}

// A NaN fails the first comparison and gives 0.
double unitClamped(double value)
{
    return value >= 0 ? (value <= 1 ? value : 1) : 0;
}

// A character is whitespace by its base, so a stray mark on a space still
// separates words. (Every whitespace code point lies in the BMP.)
bool isWhitespace(QStringView cluster)
{
    return !cluster.isEmpty() && cluster.front().isSpace();
}

// Word ranges are half-open and numbered in graphemes; `count` includes the whitespace between
// them.
struct Cut {
    QList<CharRange> words;
    qsizetype count = 0;
};

// "hi you" has 6 graphemes and gives the words 0–2 and 3–6. A wordStart of -1 means that no word
// is open.
Cut cut(const QString& text)
{
    const QList<qsizetype> starts = Text::graphemeStarts(text);
    Cut result;
    result.count = starts.size();
    qsizetype wordStart = -1;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        if (isWhitespace(QStringView(text).sliced(starts[i], end - starts[i]))) {
            if (wordStart >= 0) {
                result.words.append({wordStart, i});
                wordStart = -1;
            }
        } else if (wordStart < 0) {
            wordStart = i;
        }
    }
    // A word that runs to the end of the text has no whitespace to close it.
    if (wordStart >= 0) {
        result.words.append({wordStart, result.count});
    }
    return result;
}

// Text with fewer than two words but at least 7 graphemes, such as a line in a script without
// spaces, is split into single characters so that the fill has steps. "hello", with 5, stays one
// piece.
QList<CharRange> piecesOf(const Cut& cut)
{
    if (cut.words.size() >= 2 || cut.count < 7) {
        return cut.words;
    }
    // Without any word the text is all whitespace, and its whole length is split.
    const CharRange whole = cut.words.isEmpty() ? CharRange{0, cut.count} : cut.words.first();
    QList<CharRange> perCharacter;
    perCharacter.reserve(whole.upper - whole.lower);
    for (qsizetype at = whole.lower; at < whole.upper; ++at) {
        perCharacter.append({at, at + 1});
    }
    return perCharacter;
}

bool inRange(const QList<LyricLine>& lines, qsizetype index)
{
    return index >= 0 && index < lines.size();
}

// Each span starts where the one before it ended, so spaces belong to a span too. With start 10,
// sung 14 and 7 characters, words at 10 s up to character 3 and at 12 s up to 7 give 0–3 over
// 10–12 s and 3–7 over 12–14 s.
QList<Span> timedSpans(const QList<LyricWord>& words, qsizetype count, double start, double sung)
{
    QList<Span> result;
    qsizetype cursor = 0;
    for (qsizetype k = 0; k < words.size(); ++k) {
        const qsizetype end = qsizetype(std::min<qint64>(words[k].charEnd, count));
        // A word that adds no characters beyond the cursor is skipped, which keeps the spans in
        // order and free of overlap.
        if (cursor >= end) {
            continue;
        }
        const double from = atMost(atLeast(words[k].timeSeconds, start), sung);
        // A word lasts until the next one starts, never ending before its own start even when the
        // given times run backwards.
        const double to = k + 1 < words.size() ? atLeast(atMost(words[k + 1].timeSeconds, sung), from) : sung;
        result.append({cursor, end, from, to});
        cursor = end;
    }
    return result;
}

// Time is shared out by position: with 10 characters from 20 s to 25 s, the piece 4–10 runs from
// 22 s to 25 s. `count` must not be 0; spans() checks that.
QList<Span> evenSpans(const QList<CharRange>& pieces, qsizetype count, double start, double sung)
{
    QList<Span> result;
    result.reserve(pieces.size());
    for (const CharRange& piece : pieces) {
        const Span span{piece.lower, piece.upper, start + double(piece.lower) * (sung - start) / double(count),
                        start + double(piece.upper) * (sung - start) / double(count)};
        if (!std::isfinite(span.start) || !std::isfinite(span.end)) {
            return {};
        }
        result.append(span);
    }
    return result;
}

struct CharTime {
    double time;
    double chars;
};

// When the fill reaches position x, read off the fill points.
double timeReaching(const QList<CharTime>& points, double x)
{
    // `points` must not be empty, which fillKeyframes ensures.
    if (points.first().chars >= x) {
        return points.first().time;
    }
    for (qsizetype k = 1; k < points.size(); ++k) {
        const CharTime& a = points[k - 1];
        const CharTime& b = points[k];
        // The second test skips steps that add no characters and would divide by zero.
        if (b.chars >= x && b.chars > a.chars) {
            // a.chars < x here, so the share is at most 1 and the time
            // stays between a's and b's.
            return a.time + (b.time - a.time) * ((x - a.chars) / (b.chars - a.chars));
        }
    }
    return points.last().time;
}

} // namespace

std::size_t signature(const QList<LyricLine>& lines)
{
    // Texts hash canonically, as lines compare: equal lines sign alike.
    std::size_t hash = qHash(lines.size());
    for (const LyricLine& line : lines) {
        // Minus zero equals zero, so both are hashed as 0.0. Only start and text are signed; word
        // times and singing ends are not.
        const double start = line.timeSeconds == 0 ? 0.0 : line.timeSeconds;
        hash = qHashMulti(hash, start, Text::canonicalHash(line.text));
    }
    return hash;
}

Change change(const std::optional<Moment>& from, const Moment& to)
{
    if (!from) {
        return Change::firstScene;
    }
    if (from->songKey != to.songKey || from->signature != to.signature) {
        return Change::newSong;
    }
    // The bound keeps the addition below from overflowing.
    if (from->activeIndex < std::numeric_limits<qint64>::max() && to.activeIndex == from->activeIndex + 1) {
        return Change::advance;
    }
    if (to.activeIndex != from->activeIndex) {
        return Change::jump;
    }
    // On the same line, 2 s backwards is a jump and 0.2 s forwards a retime, while 1 s backwards
    // counts as unchanged if the clock still runs or stands as before.
    const double d = to.lyricTime - from->lyricTime;
    if (d <= -1.5) {
        return Change::jump;
    }
    if (to.running != from->running || d > 0.08) {
        return Change::retime;
    }
    return Change::unchanged;
}

QList<CharRange> words(const QString& text)
{
    return cut(text).words;
}

QList<CharRange> pieces(const QString& text)
{
    return piecesOf(cut(text));
}

// A mark counts only if it lies after the line's start and before the next line's. For a line at
// 10 s followed by one at 20 s, 14 is taken and 20 refused.
std::optional<double> markedEnd(const QList<LyricLine>& lines, qsizetype index)
{
    if (!inRange(lines, index) || !lines[index].singingEndSeconds) {
        return std::nullopt;
    }
    const double end = *lines[index].singingEndSeconds;
    if (!(end > lines[index].timeSeconds)) {
        return std::nullopt;
    }
    if (index < lines.size() - 1 && !(end < lines[index + 1].timeSeconds)) {
        return std::nullopt;
    }
    return end;
}

double lineEnd(const QList<LyricLine>& lines, qsizetype index)
{
    if (index < 0 || index >= lines.size()) {
        return 0;
    }
    const LyricLine& line = lines[index];
    if (index + 1 < lines.size()) {
        // The line's own start is the floor, in case the next line carries an earlier time.
        return std::max(lines[index + 1].timeSeconds, line.timeSeconds);
    }
    if (line.singingEndSeconds && *line.singingEndSeconds > line.timeSeconds) {
        return *line.singingEndSeconds;
    }
    return line.timeSeconds + 5;
}

double sungEnd(const QList<LyricLine>& lines, qsizetype index)
{
    if (!inRange(lines, index)) {
        return 0;
    }
    if (const std::optional<double> marked = markedEnd(lines, index)) {
        return *marked;
    }
    const LyricLine& line = lines[index];
    const double end = lineEnd(lines, index);
    const double gap = end - line.timeSeconds;
    // Up to 10 s the voice is taken to last until the line's end; a NaN gap goes this way too.
    if (!(gap > 10)) {
        return end;
    }
    // Long silence after a line usually means the voice stopped well before
    // the next one: guess from the words it has.
    const double wordCount = double(std::max<qsizetype>(1, words(line.text).size()));
    // Three words at 20 s with the next line at 40 s give 0.8 + 1.2 = 2 s, so the guess is 22 s.
    // From 13 words on, the cap of 6 s holds.
    double guess = line.timeSeconds + std::min({6.0, gap, 0.8 + 0.4 * wordCount});
    if (line.words && line.words->size() >= 2) {
        // Word times can only move the guess later, to 0.4 s after the last word starts.
        guess = atLeast(line.words->last().timeSeconds + 0.4, guess);
    }
    return atMost(guess, end);
}

std::optional<TimeWindow> interludeWindow(const QList<LyricLine>& lines, qsizetype after)
{
    if (after < 0 || after >= lines.size() - 1) {
        return std::nullopt;
    }
    const double nextStart = lines[after + 1].timeSeconds;
    if (!(nextStart - lines[after].timeSeconds > 10) && !markedEnd(lines, after)) {
        return std::nullopt;
    }
    // Continuing that example, the window runs from 22.6 s to 39.7 s. A marked end allows a window
    // in a shorter gap as well, as long as 2 s remain.
    const TimeWindow window{sungEnd(lines, after) + 0.6, nextStart - 0.3};
    if (!(window.upper - window.lower >= 2) || !std::isfinite(window.lower) || !std::isfinite(window.upper)) {
        return std::nullopt;
    }
    return window;
}

std::optional<TimeWindow> introWindow(const QList<LyricLine>& lines)
{
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    const double firstStart = lines.first().timeSeconds;
    if (!(firstStart > 10) || !std::isfinite(firstStart)) {
        return std::nullopt;
    }
    // A first line at 12 s gives 0.6 s to 11.7 s.
    return TimeWindow{0.6, firstStart - 0.3};
}

QList<Span> spans(const QList<LyricLine>& lines, qsizetype index)
{
    if (!inRange(lines, index)) {
        return {};
    }
    const LyricLine& line = lines[index];
    const Cut text = cut(line.text);
    const double start = line.timeSeconds;
    const double sung = atLeast(sungEnd(lines, index), start);
    if (text.count == 0 || !std::isfinite(sung - start)) {
        return {};
    }
    // Word times need at least two words and a last word that reaches past character 0; otherwise,
    // or when no span comes out of them, the time is spread evenly.
    if (line.words && line.words->size() >= 2 && line.words->last().charEnd > 0) {
        QList<Span> timed = timedSpans(*line.words, text.count, start, sung);
        if (!timed.isEmpty()) {
            return timed;
        }
    }
    return evenSpans(piecesOf(text), text.count, start, sung);
}

// Fractions run from 0 to 1 across `range`. With spans 0–3 over 10–12 s and 3–7 over 12–14 s, the
// range 1–5 gives 0 at about 10.67 s, 0.5 at 12 s and 1 at 13 s.
QList<FillPoint> fillKeyframes(CharRange range, const QList<Span>& spans, qsizetype total)
{
    if (range.isEmpty() || spans.isEmpty()) {
        return {};
    }
    QList<CharTime> points;
    points.reserve(2 * spans.size() + 2);
    points.append({spans.first().start, double(spans.first().charStart)});
    for (const Span& span : spans) {
        points.append({span.start, double(span.charStart)});
        points.append({span.end, double(span.charEnd)});
    }
    // Characters after the last span fill the moment it ends.
    points.append({spans.last().end, double(total)});

    const double lower = double(range.lower);
    const double upper = double(range.upper);
    QList<FillPoint> keyframes{{0, timeReaching(points, lower)}};
    for (const CharTime& point : points) {
        if (point.chars <= lower || point.chars >= upper) {
            continue;
        }
        const double fraction = (point.chars - lower) / (upper - lower);
        // Neighbouring spans repeat their shared point; asking for both values to grow drops the
        // repeat.
        if (point.time > keyframes.last().time && fraction > keyframes.last().fraction) {
            keyframes.append({fraction, point.time});
        }
    }
    keyframes.append({1, atLeast(timeReaching(points, upper), keyframes.last().time)});
    return keyframes;
}

// Between 0.5 at 12 s and 1 at 13 s, a time of 12.5 s gives 0.75. A NaN time gives 0.
double fillFraction(double time, const QList<FillPoint>& keyframes)
{
    if (keyframes.isEmpty() || !(time > keyframes.first().time)) {
        return 0;
    }
    if (time >= keyframes.last().time) {
        return 1;
    }
    for (qsizetype k = 1; k < keyframes.size(); ++k) {
        const FillPoint& before = keyframes[k - 1];
        const FillPoint& after = keyframes[k];
        if (after.time > time) {
            if (after.time > before.time) {
                return unitClamped(before.fraction
                                   + (after.fraction - before.fraction)
                                         * ((time - before.time) / (after.time - before.time)));
            }
            return unitClamped(after.fraction);
        }
    }
    return unitClamped(keyframes.last().fraction);
}

// The bounds are not clipped to the song: they can be negative or lie past the last line.
IndexWindow rasterWindow(qint64 activeIndex, bool single, DesktopLyricsStackShape shape)
{
    if (single) {
        return {activeIndex - 1, activeIndex + 1};
    }
    return {activeIndex - DesktopLyricsCinema::visibleAbove(shape) - 1,
            activeIndex + DesktopLyricsCinema::visibleBelow(shape) + 2};
}

// The last index here is the upper bound of rasterWindow for the same arguments, so the two should
// change together.
QList<qint64> rasterAhead(qint64 activeIndex, bool single, DesktopLyricsStackShape shape)
{
    if (single) {
        return {activeIndex + 1};
    }
    const qint64 below = DesktopLyricsCinema::visibleBelow(shape);
    return {activeIndex + below + 1, activeIndex + below + 2};
}

} // namespace larkspin::DesktopLyricsTimeline
