#pragma once

#include "core/async/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace larkspin {

// One favourite song of any source, as "favorites.json" keeps it.
struct FavoriteTrack {
    QString id;
    QString title;
    QString artist;
    QString artworkURL;   // web or "file://" address, or empty
    QString thumbnailURL; // for YouTube the video's thumbnail
    QString videoID;      // the source reference ("music:…", "spotify:…", "localfile:…", a video ID)
    QString url;          // what it plays from
    double addedAt = 0;   // seconds since 1970
    QString source;       // a PlaybackSource string form (read as stored)
    std::optional<QString> imageKey;

    friend bool operator==(const FavoriteTrack&, const FavoriteTrack&) = default;

    // The ten keys; "imageKey" only when it holds a value.
    QJsonObject toJson() const;

    // The eight keys id … addedAt are required with their kinds; a blank or
    // missing "source" is derived from the "music:" and "spotify:" prefixes.
    static Result<FavoriteTrack> fromJson(const QJsonObject& object);
};

} // namespace larkspin
