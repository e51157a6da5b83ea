#pragma once

#include <QString>

namespace larkspin {

// One reading of the Music app's now-playing, as its reader parsed it. A plain
// value: the reader fills every field, an unreadable number stays 0.
struct MusicNowPlaying {
    QString title;        // trimmed
    QString artist;       // trimmed
    QString album;        // trimmed
    QString state;        // the player state as the Music app names it ("playing", "paused", "stopped", …)
    double position = 0;  // seconds
    double duration = 0;  // seconds
    QString persistentID; // 16 lower-case hex digits, or empty
    QString repeatMode;   // "off", "all" or "one"
};

} // namespace larkspin
