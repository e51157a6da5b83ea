/*
 * Names the lyrics providers and turns them into text and back; both functions must use the same
 * strings, or a written value could not be read again.
 */
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace larkspin {

// Which provider answered a lookup.
enum class LyricsProvider { lrclib, subsonic };

inline QString toString(LyricsProvider provider)
{
    return provider == LyricsProvider::subsonic ? QStringLiteral("subsonic") : QStringLiteral("lrclib");
}

inline std::optional<LyricsProvider> lyricsProviderFromString(QStringView text)
{
    if (text == QLatin1String("lrclib")) {
        return LyricsProvider::lrclib;
    }
    if (text == QLatin1String("subsonic")) {
        return LyricsProvider::subsonic;
    }
    // The match is exact, including case.
    return std::nullopt;
}

} // namespace larkspin
