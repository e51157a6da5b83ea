#pragma once

#include "lyrics/LyricLine.h"
#include "lyrics/LyricsLetters.h"
#include "lyrics/LyricsProvider.h"
#include "lyrics/LyricsStatus.h"

#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// What the lyrics engine publishes; views compare successive values.
struct LyricsState {
    LyricsStatus status = LyricsStatus::idle;
    std::optional<QString> currentSongKey;
    QList<LyricLine> lines;           // empty unless status is success
    qint64 activeLineIndex = -1;
    std::optional<LyricsProvider> provider;
    double syncOffset = 0;            // seconds added to playback time
    std::optional<QString> errorMessage;
    bool isSynced = true;
    LyricsLetters letters = LyricsLetters::original;

    friend bool operator==(const LyricsState&, const LyricsState&) = default;
};

} // namespace larkspin
