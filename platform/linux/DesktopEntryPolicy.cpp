/*
 * Parses desktop entry text that the caller has already loaded. group() collects raw values line
 * by line, and execProgram() takes one Exec value through two layers of escaping in order: the
 * file's string escapes, then the quoting of arguments.
 */
#include "platform/linux/DesktopEntryPolicy.h"

namespace larkspin::DesktopEntryPolicy {

QHash<QByteArray, QByteArray> group(const QByteArray& entry, const QByteArray& name)
{
    const QByteArray header = '[' + name + ']';
    QHash<QByteArray, QByteArray> keys;
    bool inGroup = false;
    for (const QByteArray& raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Another header ends the group, and a repeated header of the same name resumes it.
            inGroup = line == header;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Without the comment test a line such as "#Exec=x" would be stored under the key "#Exec".
        if (!inGroup || eq < 0 || line.startsWith('#')) {
            continue;
        }
        const QByteArray key = line.left(eq).trimmed();
        if (!keys.contains(key)) {
            keys.insert(key, line.mid(eq + 1).trimmed());
        }
    }
    return keys;
}

QHash<QByteArray, QByteArray> mainGroup(const QByteArray& entry)
{
    return group(entry, "Desktop Entry");
}

std::optional<QString> execProgram(const QByteArray& execValue)
{
    // The string escapes first, as a reader of the file undoes them.
    QString value;
    const QString text = QString::fromUtf8(execValue);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept.
        if (text.at(i) != QLatin1Char('\\') || i + 1 == text.size()) {
            value += text.at(i);
            continue;
        }
        const QChar next = text.at(++i);
        value += next == QLatin1Char('s')   ? QChar(QLatin1Char(' '))
                 : next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                 : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                 : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                            : next;
    }
    value = value.trimmed();
    QString program;
    if (!value.startsWith(QLatin1Char('"'))) {
        program = value.section(QLatin1Char(' '), 0, 0);
    } else {
        // Inside quotes a backslash keeps the next character.
        qsizetype i = 1;
        // The second layer: four backslashes in the file are two after the first pass and one in
        // the program.
        for (; i < value.size() && value.at(i) != QLatin1Char('"'); ++i) {
            if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size()) {
                ++i;
            }
            program += value.at(i);
        }
        if (i >= value.size()) {
            return std::nullopt;
        }
    }
    // A doubled percent sign stands for a literal one; other field codes are not expanded.
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program.isEmpty() ? std::nullopt : std::optional<QString>(program);
}

} // namespace larkspin::DesktopEntryPolicy
