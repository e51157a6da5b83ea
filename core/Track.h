#pragma once

#include "core/async/Result.h"

#include <QJsonObject>
#include <QString>

#include <cstddef>

namespace larkspin {

// A playable song or video as lists, queues, search results and playlists hold
// it, whatever source it comes from.
struct Track {
    QString id;
    QString title;
    QString artist;       // may be empty
    QString thumbnailURL; // may be empty
    QString artworkURL;   // may be empty
    QString videoID;      // YouTube video identifier; may be empty
    QString sourceURL;    // may be empty

    // All seven fields, texts by canonical equivalence. Two records of the same
    // song with another artwork address are different tracks; ask for the same
    // song by comparing id.
    friend bool operator==(const Track& a, const Track& b);
    friend bool operator!=(const Track& a, const Track& b) { return !(a == b); }

    // The fixed writer keys. The stored identity is "videoId", so a track
    // whose videoID differs from its id comes back with id == videoID.
    QJsonObject toJson() const;

    // Accepts the key variants of every producer; absent and null keys take
    // the fallbacks, a present value that is not text fails the record.
    static Result<Track> fromJson(const QJsonObject& object);
};

// Folds the seven fields, in order, into seed; agrees with operator==.
std::size_t qHash(const Track& track, std::size_t seed = 0) noexcept;

} // namespace larkspin
