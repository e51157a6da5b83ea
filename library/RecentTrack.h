#pragma once

#include "core/async/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace larkspin {

// One remembered play, as "recent_history.json" keeps it.
struct RecentTrack {
    QString id;
    QString title;
    QString artist;
    QString artworkURL;
    QString thumbnailURL;
    QString videoID; // the source reference: a video ID, "music:…", or the state's url
    QString url;
    double playedAt = 0; // seconds since 1970
    std::optional<QString> source;
    std::optional<QString> artworkKey;

    friend bool operator==(const RecentTrack&, const RecentTrack&) = default;

    // "source" and "artworkKey" only when they hold a value.
    QJsonObject toJson() const;
    // The seven texts and "playedAt" are required; "source" and
    // "artworkKey" may be absent or null but are texts when present.
    static Result<RecentTrack> fromJson(const QJsonObject& object);
};

} // namespace larkspin
