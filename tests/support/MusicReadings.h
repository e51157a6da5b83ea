#pragma once

#include "core/PlayerState.h"
#include "sources/music/MusicNowPlaying.h"

#include <QString>

namespace larkspin::test {

// A reading of the Music app by "Artist" on "Album", repeat off; `pid` is its
// persistent ID (none when empty).
inline MusicNowPlaying musicReading(const QString& title, const QString& state, double position, double duration,
                                    const QString& pid = {})
{
    MusicNowPlaying r;
    r.title = title;
    r.artist = QStringLiteral("Artist");
    r.album = QStringLiteral("Album");
    r.state = state;
    r.position = position;
    r.duration = duration;
    r.persistentID = pid;
    r.repeatMode = QStringLiteral("off");
    return r;
}

// The display of a Music track by "Artist", its address "music:<pid>" when
// `pid` is not empty.
inline PlayerState musicDisplay(const QString& title, const QString& state, double position, double duration,
                                const QString& pid = {})
{
    PlayerState s;
    s.track = title;
    s.artist = QStringLiteral("Artist");
    s.state = state;
    s.position = position;
    s.duration = duration;
    if (!pid.isEmpty()) {
        s.url = QStringLiteral("music:") + pid;
    }
    return s;
}

} // namespace larkspin::test
