/*
 * Shortens text to a number of visible characters without splitting one.
 */
#include "bridge/wire/WireReader.h"

#include <QTextBoundaryFinder>

namespace larkspin::WireJson {

QString graphemeLeft(const QString& text, qsizetype count)
{
    if (count <= 0) {
        return {};
    }
    if (text.size() <= count) {
        return text; // never more clusters than UTF-16 units
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        // Boundaries are UTF-16 positions: for an "e" with a combining accent followed by "x", a
        // count of 1 ends at position 2.
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) {
            return text;
        }
        position = next;
        ++seen;
    }
    return text.left(position);
}

} // namespace larkspin::WireJson
