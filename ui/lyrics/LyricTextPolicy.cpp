/*
 * Turns raw lyric text into a single bounded line, cutting it first so that the replacement loop
 * runs over at most kMaxCharacters.
 */
#include "ui/lyrics/LyricTextPolicy.h"

namespace larkspin::LyricTextPolicy {

QString displayText(const QString& text)
{
    if (text.isEmpty()) {
        return QStringLiteral("\u266A");
    }
    qsizetype length = std::min(text.size(), kMaxCharacters);
    // With 1200 characters and a high surrogate at index 999, length becomes 999 and the whole
    // pair is dropped.
    if (length < text.size() && text.at(length - 1).isHighSurrogate()) {
        --length;
    }
    QString shown = text.left(length);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = QLatin1Char(' ');
        }
    }
    // The ellipsis comes on top of the limit: 1000 kept characters give 1001.
    if (length < text.size()) {
        shown.append(QChar(0x2026));
    }
    return shown;
}

} // namespace larkspin::LyricTextPolicy
