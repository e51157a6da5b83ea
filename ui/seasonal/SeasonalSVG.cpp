/*
 * Turns path text into a QPainterPath in two passes. The text is first cut into command letters
 * and number tokens; a loop then takes as many tokens as the current command needs and adds the
 * matching segment. Malformed input never stops the parse: bad or absent numbers become 0, and
 * each turn of the loop moves forward.
 */
#include "ui/seasonal/SeasonalSVG.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <charconv>
#include <cmath>
#include <system_error>

namespace larkspin::SeasonalSVG {

namespace {

bool isCommandLetter(QChar c)
{
    switch (c.unicode()) {
    case 'M': case 'L': case 'C': case 'Q': case 'Z':
    case 'm': case 'l': case 'c': case 'q': case 'z':
        return true;
    default:
        return false;
    }
}

// Characters are user-perceived ones: a letter with a combining mark is not
// a command, and stays inside the token it belongs to.
QStringList tokens(const QString& data)
{
    QStringList out;
    QString current;
    auto flush = [&] {
        if (!current.isEmpty()) {
            out.append(current);
            current.clear();
        }
    };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, data);
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = finder.toNextBoundary();
        // toNextBoundary gives −1 when there is no further boundary; taking the rest of the text
        // then keeps the loop from standing still.
        if (end <= start) {
            end = data.size();
        }
        const QStringView cluster = QStringView(data).mid(start, end - start);
        start = end;
        if (cluster.size() == 1) {
            const QChar c = cluster.front();
            if (isCommandLetter(c)) {
                flush();
                out.append(QString(c));
                continue;
            }
            // A minus ends the number before it and begins the next, so "10-5" becomes "10" and
            // "-5".
            if (c == u'-') {
                flush();
                current = QStringLiteral("-");
                continue;
            }
            if (c == u' ' || c == u',') {
                flush();
                continue;
            }
        }
        current.append(cluster);
    }
    flush();
    return out;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
bool wholeNumber(const QString& t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        ++i;
    }
    // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and a
    // lone sign do not.
    qsizetype digits = 0;
    while (i < n && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && isDigit(t[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) {
            ++i;
        }
        qsizetype exponent = 0;
        while (i < n && isDigit(t[i])) {
            ++i;
            ++exponent;
        }
        if (exponent == 0) {
            return false;
        }
    }
    return i == n;
}

} // namespace

double number(const QString& token)
{
    if (!wholeNumber(token)) {
        return 0;
    }
    // from_chars takes no leading plus; the rest is plain ASCII by now.
    QByteArray text = token.toLatin1();
    if (text.startsWith('+')) {
        text.remove(0, 1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    // An out-of-range value is reported as an error by from_chars, so it ends as 0 and not as
    // infinity.
    if (error != std::errc() || end != text.constData() + text.size() || !std::isfinite(value)) {
        return 0;
    }
    return value;
}

// The current command stays in force until another letter comes, so "M0 0 10 0 10 10Z" moves to
// (0, 0), draws lines to (10, 0) and (10, 10), and closes.
QPainterPath path(const QString& data)
{
    const QStringList list = tokens(data);
    const qsizetype count = list.size();
    // Operands are not checked for being commands: a letter standing where a number is due reads
    // as 0 and is used up, so each command needs its full set of numbers.
    auto num = [&](qsizetype k) { return k < count ? number(list[k]) : 0.0; };

    QPainterPath out;
    QString command = QStringLiteral("M");
    qsizetype i = 0;
    while (i < count) {
        bool readCommand = false;
        if (!list[i].isEmpty() && list[i].front().isLetter()) {
            command = list[i];
            ++i;
            readCommand = true;
        }
        if (command == u"M") {
            out.moveTo(num(i), num(i + 1));
            // Further pairs after a move are lines, as in SVG.
            command = QStringLiteral("L");
            i += 2;
        } else if (command == u"L") {
            out.lineTo(num(i), num(i + 1));
            i += 2;
        } else if (command == u"C") {
            out.cubicTo(num(i), num(i + 1), num(i + 2), num(i + 3), num(i + 4), num(i + 5));
            i += 6;
        } else if (command == u"Q") {
            out.quadTo(num(i), num(i + 1), num(i + 2), num(i + 3));
            i += 4;
        } else if (command == u"Z" || command == u"z") {
            if (readCommand) {
                out.closeSubpath();
            } else {
                // A number straight after a close has no command to serve:
                // skip it, so the parse always moves on.
                ++i;
            }
        } else {
            // Commands that draw nothing still use up tokens here; without this step the loop
            // would never end.
            ++i;
        }
    }
    return out;
}

} // namespace larkspin::SeasonalSVG
