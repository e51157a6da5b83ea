#pragma once

#include <QString>

namespace larkspin {

// The name, artist and album of one library track of the Music app, each
// trimmed; at least one is not empty.
struct MusicTrackMetadata {
    QString title;
    QString artist;
    QString album;

    bool operator==(const MusicTrackMetadata&) const = default;
};

} // namespace larkspin
