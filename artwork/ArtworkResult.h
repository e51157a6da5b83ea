#pragma once

#include "artwork/ArtworkSourceKind.h"

#include <QString>

namespace larkspin {

// What every artwork lookup answers. artworkURL is the cached file's absolute
// "file://" URL, or the remote link when storing the image failed.
struct ArtworkResult {
    QString title;
    QString artist;
    QString artworkURL;
    QString appleURL;
    ArtworkSourceKind source = ArtworkSourceKind::unknown;

    friend bool operator==(const ArtworkResult&, const ArtworkResult&) = default;
};

} // namespace larkspin
