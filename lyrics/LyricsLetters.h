#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace larkspin {

// Which entry of a result is published: its own lines or its romanised entry.
enum class LyricsLetters { original, latinEntry };

inline QString toString(LyricsLetters letters)
{
    return letters == LyricsLetters::latinEntry ? QStringLiteral("latinEntry") : QStringLiteral("original");
}

inline std::optional<LyricsLetters> lyricsLettersFromString(QStringView text)
{
    if (text == QLatin1String("original")) {
        return LyricsLetters::original;
    }
    if (text == QLatin1String("latinEntry")) {
        return LyricsLetters::latinEntry;
    }
    return std::nullopt;
}

} // namespace larkspin
