#pragma once

#include "core/PlayerState.h"

#include <QString>

namespace larkspin::test {

// A display state of a song that plays, as the rules that key or look up a
// shown song read it.
inline PlayerState playingDisplay(const QString& track, const QString& artist, const QString& url, double duration)
{
    PlayerState state;
    state.track = track;
    state.artist = artist;
    state.url = url;
    state.duration = duration;
    state.state = QStringLiteral("playing");
    return state;
}

} // namespace larkspin::test
