#pragma once

#include "scrobbling/LocalPlaybackSource.h"

#include <QString>

namespace larkspin {

// The track of a play session. The feeder trims the title and chooses the key
// (its own key per source; "sys:" and a hash for other players).
struct ScrobbleTrackDescriptor {
    LocalPlaybackSource source = LocalPlaybackSource::youtube;
    QString trackKey;
    QString title;
    QString artist;
    QString album;

    bool operator==(const ScrobbleTrackDescriptor&) const = default;
};

} // namespace larkspin
