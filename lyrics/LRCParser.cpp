#include "lyrics/LRCParser.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace larkspin::LRCParser {

namespace {

// A time tag: open, 1-3 digits, ":", exactly 2 digits, optionally "." or ":"
// and 1-3 digits, close; the language of
//   \[(\d{1,3}):(\d{2})(?:[.:](\d{1,3}))?\]   (line tags, open "[")
//   <(\d{1,3}):(\d{2})(?:[.:](\d{1,3}))?>       (word tags, open "<")
// with \d as any Unicode decimal digit. Digits of other scripts match but
// are refused when the value is read: such a tag still marks where its
// line's text begins, and adds no line. Scanned by hand: the parser runs on
// every record the provider considers, and a regex engine per tag costs
// several times more.
struct TagMatch {
    qsizetype start = 0;
    qsizetype end = 0;
    QStringView minutes;
    QStringView seconds;
    QStringView fraction; // empty when absent
};

// Length in UTF-16 units of the decimal digit at i (a surrogate pair counts
// as one digit), or 0 when there is none.
qsizetype digitAt(QStringView s, qsizetype i)
{
    if (i >= s.size()) {
        return 0;
    }
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        return QChar::isDigit(QChar::surrogateToUcs4(c, s[i + 1])) ? 2 : 0;
    }
    return c.isDigit() ? 1 : 0;
}

// Up to `most` digits from i; answers the position after them and their count.
std::pair<qsizetype, int> digitsFrom(QStringView s, qsizetype i, int most)
{
    int count = 0;
    while (count < most) {
        const qsizetype len = digitAt(s, i);
        if (len == 0) {
            break;
        }
        i += len;
        ++count;
    }
    return {i, count};
}

std::optional<TagMatch> tagAt(QStringView s, qsizetype at, QChar close)
{
    TagMatch m;
    m.start = at;
    qsizetype i = at + 1;
    auto [afterMinutes, minuteDigits] = digitsFrom(s, i, 3);
    if (minuteDigits == 0 || afterMinutes >= s.size() || s[afterMinutes] != QLatin1Char(':')) {
        return std::nullopt;
    }
    m.minutes = s.mid(i, afterMinutes - i);
    i = afterMinutes + 1;
    auto [afterSeconds, secondDigits] = digitsFrom(s, i, 2);
    if (secondDigits != 2) {
        return std::nullopt;
    }
    m.seconds = s.mid(i, afterSeconds - i);
    i = afterSeconds;
    if (i < s.size() && (s[i] == QLatin1Char('.') || s[i] == QLatin1Char(':'))) {
        auto [afterFraction, fractionDigits] = digitsFrom(s, i + 1, 3);
        if (fractionDigits > 0 && afterFraction < s.size() && s[afterFraction] == close) {
            m.fraction = s.mid(i + 1, afterFraction - i - 1);
            m.end = afterFraction + 1;
            return m;
        }
    }
    if (i < s.size() && s[i] == close) {
        m.end = i + 1;
        return m;
    }
    return std::nullopt;
}

// Every non-overlapping tag, left to right.
void findTags(QStringView s, QChar open, QChar close, std::vector<TagMatch>& out)
{
    out.clear();
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype at = s.indexOf(open, i);
        if (at < 0) {
            return;
        }
        if (auto m = tagAt(s, at, close)) {
            out.push_back(*m);
            i = m->end;
        } else {
            i = at + 1;
        }
    }
}

// Decimal value of ASCII digits only; other scripts' digits do not parse.
std::optional<int> asciiNumber(QStringView digits)
{
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    int value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

std::optional<double> tagTime(const TagMatch& match)
{
    const auto minutes = asciiNumber(match.minutes);
    const auto seconds = asciiNumber(match.seconds);
    if (!minutes || !seconds || *seconds >= 60) {
        return std::nullopt;
    }
    double fraction = 0;
    if (!match.fraction.isEmpty()) {
        if (const auto value = asciiNumber(match.fraction)) {
            static constexpr double kScale[] = {1, 10, 100, 1000};
            fraction = *value / kScale[match.fraction.size()];
        }
    }
    return *minutes * 60.0 + *seconds + fraction;
}

struct Enhanced {
    QString text;
    std::optional<QList<LyricWord>> words;
};

qsizetype firstNonSpace(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace()) {
        ++i;
    }
    return i;
}

qsizetype endOfNonSpace(QStringView s)
{
    qsizetype i = s.size();
    while (i > 0 && s[i - 1].isSpace()) {
        --i;
    }
    return i;
}

// Strips word tags from the text behind the line tags and times the words.
// A word ends where the non-blank text before the next tag ends; ends are
// kept as UTF-16 offsets and counted in graphemes once, over the final text,
// so thousands of tags on one line stay linear.
Enhanced parseEnhancedWords(QStringView segment)
{
    thread_local std::vector<TagMatch> tags;
    findTags(segment, QLatin1Char('<'), QLatin1Char('>'), tags);
    if (tags.empty()) {
        return {segment.trimmed().toString(), std::nullopt};
    }
    QString plain;
    plain.reserve(segment.size());
    std::optional<double> pending;
    bool hasPending = false;
    qsizetype cursor = 0;
    struct RawWord {
        double time;
        qsizetype end; // UTF-16 offset into plain of the end of its non-blank text
    };
    std::vector<RawWord> raw;
    const auto recordPending = [&] {
        if (hasPending && pending) {
            raw.push_back({*pending, endOfNonSpace(plain)});
        }
    };
    for (const TagMatch& match : tags) {
        plain.append(segment.mid(cursor, match.start - cursor));
        recordPending();
        pending = tagTime(match);
        hasPending = true;
        cursor = match.end;
    }
    plain.append(segment.mid(cursor));
    recordPending();

    const qsizetype lead = firstNonSpace(plain);
    const qsizetype trail = endOfNonSpace(plain);
    Enhanced out;
    out.text = lead < trail ? plain.mid(lead, trail - lead) : QString();

    // Start offsets of the grapheme clusters of the final text, found once.
    std::vector<qsizetype> clusterStarts;
    if (!out.text.isEmpty()) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, out.text);
        for (qsizetype at = 0; at >= 0 && at < out.text.size(); at = finder.toNextBoundary()) {
            clusterStarts.push_back(at);
        }
    }
    QList<LyricWord> words;
    qint64 lastEnd = 0;
    for (const RawWord& w : raw) {
        const qsizetype end = std::max<qsizetype>(0, w.end - lead);
        const qint64 charEnd =
            std::lower_bound(clusterStarts.begin(), clusterStarts.end(), end) - clusterStarts.begin();
        if (charEnd > lastEnd) {
            words.append(LyricWord{w.time, charEnd});
            lastEnd = charEnd;
        }
    }
    if (words.size() >= 2) {
        out.words = std::move(words);
    }
    return out;
}

struct ParsedLine {
    double timeSeconds;
    QString text;
    std::optional<QList<LyricWord>> words;
};

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// One physical line. Tags that follow each other with nothing sung between
// them share the text behind the last of them; a tag that follows text
// starts a new line with its own text, so no text is lost. Text before the
// first tag has no time and is dropped.
void parseLine(QStringView line, std::vector<ParsedLine>& parsed, std::vector<double>& blanks)
{
    std::vector<TagMatch> tags;
    findTags(line, QLatin1Char('['), QLatin1Char(']'), tags);
    std::vector<std::optional<double>> group;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        group.push_back(tagTime(tags[k]));
        const bool last = k + 1 == tags.size();
        const qsizetype textStart = tags[k].end;
        const qsizetype textEnd = last ? line.size() : tags[k + 1].start;
        Enhanced enhanced = parseEnhancedWords(line.mid(textStart, textEnd - textStart));
        if (!last && enhanced.text.isEmpty()) {
            continue;
        }
        for (const auto& time : group) {
            if (!time) {
                continue;
            }
            if (enhanced.text.isEmpty()) {
                blanks.push_back(*time);
            } else {
                parsed.push_back({*time, enhanced.text, enhanced.words});
            }
        }
        group.clear();
    }
}

} // namespace

qint64 graphemesBefore(QStringView text, qsizetype utf16End)
{
    if (utf16End <= 0 || text.isEmpty()) {
        return 0;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qint64 count = 0;
    qsizetype start = 0;
    while (start < utf16End) {
        ++count;
        start = finder.toNextBoundary();
        if (start < 0) {
            break;
        }
    }
    return count;
}

QList<LyricLine> parse(const QString& text)
{
    std::vector<ParsedLine> parsed;
    std::vector<double> blanks;
    const QStringView all(text);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i == all.size() || isLineBreak(all[i])) {
            if (i > lineStart) {
                parseLine(all.mid(lineStart, i - lineStart), parsed, blanks);
            }
            lineStart = i + 1;
        }
    }
    // Equal times keep their reading order.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ParsedLine& a, const ParsedLine& b) { return a.timeSeconds < b.timeSeconds; });
    std::sort(blanks.begin(), blanks.end());

    QList<LyricLine> lines;
    lines.reserve(qsizetype(parsed.size()));
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        ParsedLine& p = parsed[i];
        const double nextTime = i + 1 < parsed.size() ? parsed[i + 1].timeSeconds
                                                      : std::numeric_limits<double>::infinity();
        LyricLine line;
        // Tag times are at most 999:59.999, so the millisecond count always fits.
        line.id = QString::number(std::llround(p.timeSeconds * 1000.0)) + QLatin1Char('-') + QString::number(i);
        line.timeSeconds = p.timeSeconds;
        line.text = std::move(p.text);
        line.words = std::move(p.words);
        const auto blank = std::upper_bound(blanks.begin(), blanks.end(), p.timeSeconds);
        if (blank != blanks.end() && *blank < nextTime) {
            line.singingEndSeconds = *blank;
        }
        lines.append(std::move(line));
    }
    return lines;
}

} // namespace larkspin::LRCParser
