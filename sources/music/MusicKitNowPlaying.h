#pragma once

#include "sources/music/MusicRepeatMode.h"

#include <QString>

namespace larkspin {

// What the in-app Apple Music player holds now, as the Music driver reads it.
struct MusicKitNowPlaying {
    QString key; // "music:" + the row identifier of the current entry
    QString title;
    QString artist;
    QString album;
    QString artURL;   // 600 by 600 pixels; empty without artwork
    QString appleURL; // the Music-app link of the song's page; may be empty
    double duration = 0;
    double position = 0;
    QString state; // "playing", "paused" or "idle"
    MusicRepeatMode repeatMode = MusicRepeatMode::off;

    bool operator==(const MusicKitNowPlaying&) const = default;
};

} // namespace larkspin
