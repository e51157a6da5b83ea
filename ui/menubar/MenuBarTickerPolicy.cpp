#include "ui/menubar/MenuBarTickerPolicy.h"

#include "core/Text.h"

#include <cmath>

namespace larkspin::MenuBarTickerPolicy {

namespace {

// Widths are sums of measured characters: a hair of rounding must not drop
// a character that fits.
constexpr double slack = 1e-6;

QString character(const Tape& tape, qsizetype i)
{
    const qsizetype from = tape.starts[i];
    const qsizetype to = i + 1 < tape.starts.size() ? tape.starts[i + 1] : tape.text.size();
    return tape.text.mid(from, to - from);
}

} // namespace

Tape tape(const QString& line, const std::optional<QString>& glyph, double budget, const Measure& measure)
{
    Tape t;
    t.budget = std::max(0.0, budget);
    if (glyph && !glyph->isEmpty()) {
        t.glyphTail = QStringLiteral("  ") + *glyph;
    }
    t.text = line;
    t.starts = Text::graphemeStarts(line);
    t.advances.reserve(t.starts.size());
    for (qsizetype i = 0; i < t.starts.size(); ++i) {
        const double w = measure(character(t, i));
        t.advances.append(std::isfinite(w) && w > 0 ? w : 0);
        t.lineWidth += t.advances.last();
    }
    t.ticks = t.lineWidth > t.budget + slack;
    if (!t.ticks) {
        return t;
    }
    const double space = measure(QStringLiteral(" "));
    const auto spaces = qsizetype(std::ceil(gap / (std::isfinite(space) && space >= 1 ? space : 1.0)));
    for (qsizetype i = 0; i < spaces; ++i) {
        t.starts.append(t.text.size());
        t.text.append(u' ');
        t.advances.append(gap / double(spaces));
    }
    return t;
}

QString label(const Tape& tape, qsizetype first)
{
    const qsizetype count = tape.starts.size();
    QString out;
    if (count == 0) {
        return tape.glyphTail;
    }
    double used = 0;
    // Round the tape at most once: the line alone is wider than the window.
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype i = (first + n) % count;
        if (used + tape.advances[i] > tape.budget + slack) {
            break;
        }
        used += tape.advances[i];
        out += character(tape, i);
    }
    return out + tape.glyphTail;
}

QString guide(const Tape& tape, const Measure& measure)
{
    const double digit = measure(QStringLiteral("0"));
    const auto n = qsizetype(std::ceil(tape.budget / (std::isfinite(digit) && digit >= 1 ? digit : 1.0)));
    return QString(n, u'0') + tape.glyphTail;
}

Step step(const Tape& tape, qsizetype first, bool firstRound)
{
    const qsizetype count = tape.starts.size();
    if (!tape.ticks || count == 0) {
        return {0, Duration(0)};
    }
    first = ((first % count) + count) % count;
    double moved = 0;
    qsizetype next = first;
    while (next < count && moved < stepLength - slack) {
        moved += tape.advances[next];
        ++next;
    }
    // A short remainder before the start comes round joins this step, so
    // that no update follows the last one sooner than a step's time.
    double rest = 0;
    for (qsizetype i = next; i < count && rest < stepLength - slack; ++i) {
        rest += tape.advances[i];
    }
    if (next < count && rest < stepLength - slack) {
        moved += rest;
        next = count;
    }
    // Never more than five updates a second, even for characters that
    // measure nothing.
    auto wait = std::max(Duration(qint64(std::ceil(moved / speed * 1000))), minimumStepWait);
    if (first == 0) {
        wait += firstRound ? startDelay : endHold;
    }
    return {next % count, wait};
}

} // namespace larkspin::MenuBarTickerPolicy
