#pragma once

#include "core/async/Result.h"
#include "core/Track.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstddef>

namespace larkspin {

// A titled, dated list of tracks, as the playlist cache and the library hold it.
struct Playlist {
    QString id;
    QString title;
    QString thumbnailURL; // may be empty
    double fetchedAt = 0; // seconds since 1970
    QList<Track> items;

    // All five fields; fetchedAt as a number, items element by element.
    friend bool operator==(const Playlist& a, const Playlist& b);
    friend bool operator!=(const Playlist& a, const Playlist& b) { return !(a == b); }

    // Always writes "playlistId", "title", "thumbnailUrl", "fetchedAt" and
    // "items"; fails with "encoding_error" when fetchedAt is not finite.
    Result<QJsonObject> toJson() const;

    // nowSeconds stands in for a missing "fetchedAt" (the moment of reading).
    // A wrongly typed playlist field, or an "items"/"tracks" value that is not
    // an array, fails the record. A single element that does not decode (not
    // an object, or a wrongly typed track field) is skipped, so one bad entry
    // does not lose the whole list; the number skipped goes to skippedItems.
    static Result<Playlist> fromJson(const QJsonObject& object, double nowSeconds,
                                     qsizetype* skippedItems = nullptr);
};

// Agrees with operator==: fetchedAt by bit pattern with -0 folded into 0.
std::size_t qHash(const Playlist& playlist, std::size_t seed = 0) noexcept;

} // namespace larkspin
