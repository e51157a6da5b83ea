#pragma once

#include "core/Text.h"
#include "lyrics/LyricLine.h"
#include "lyrics/LyricsProvider.h"

#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// A provider's answer for one song; never without lines (no lyrics is no result).
struct LyricsResult {
    QString title;
    std::optional<QString> artist;
    std::optional<double> duration;
    LyricsProvider provider = LyricsProvider::lrclib;
    QList<LyricLine> lines;
    bool isSynced = false;
    std::optional<QList<LyricLine>> latinEntryLines; // romanised entry of the same song

    friend bool operator==(const LyricsResult& a, const LyricsResult& b)
    {
        const bool sameArtist = a.artist.has_value() == b.artist.has_value()
                                && (!a.artist || Text::canonicalEqual(*a.artist, *b.artist));
        return Text::canonicalEqual(a.title, b.title) && sameArtist && a.duration == b.duration
               && a.provider == b.provider && a.lines == b.lines && a.isSynced == b.isSynced
               && a.latinEntryLines == b.latinEntryLines;
    }
    friend bool operator!=(const LyricsResult& a, const LyricsResult& b) { return !(a == b); }
};

} // namespace larkspin
