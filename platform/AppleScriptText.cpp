/*
 * Fills script templates in one forward pass per line: render hands every line to appendLine,
 * which copies plain text and asks valueOf for each mark, while escaped and quoted prepare values
 * beforehand and keep no state.
 */
#include "platform/AppleScriptText.h"

namespace larkspin::AppleScriptText {

namespace {

constexpr QChar kMarkOpen(0x27E8);
constexpr QChar kMarkClose(0x27E9);

// The first pair with the name wins; an unknown name asserts in debug builds and otherwise inserts
// nothing.
QStringView valueOf(QStringView name, Values values)
{
    for (const auto& [key, value] : values) {
        if (key == name) {
            return value;
        }
    }
    Q_ASSERT_X(false, "AppleScriptText::render", "a mark without a value");
    return {};
}

void appendLine(QString& out, QStringView line, Values values)
{
    qsizetype from = 0;
    while (from < line.size()) {
        const qsizetype open = line.indexOf(kMarkOpen, from);
        const qsizetype close = open < 0 ? -1 : line.indexOf(kMarkClose, open + 1);
        // An opening mark that is never closed stays in the text as written.
        if (close < 0) {
            out += line.sliced(from);
            return;
        }
        out += line.sliced(from, open - from);
        out += valueOf(line.sliced(open + 1, close - open - 1), values);
        // For "say ⟨x⟩!", open is 4 and close 6, so copying resumes at 7.
        from = close + 1;
    }
}

} // namespace

QString escaped(QStringView value)
{
    QString out;
    out.reserve(value.size());
    // One pass over the input, so added backslashes are not escaped again.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\";
            break;
        case u'"':
            out += u"\\\"";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\n':
            out += u"\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString quoted(QStringView value)
{
    return u'"' + escaped(value) + u'"';
}

QString render(Lines lines, Values values)
{
    QString out;
    // A flag, since testing out for emptiness would lose the line feed after an empty first line.
    bool first = true;
    for (const QStringView line : lines) {
        if (!first) {
            out += u'\n';
        }
        first = false;
        appendLine(out, line, values);
    }
    return out;
}

} // namespace larkspin::AppleScriptText
