#pragma once

#include "artwork/ArtworkSourceKind.h"
#include "core/async/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace larkspin {

// One record file in the artwork cache's "meta" folder: a hit with its
// image file name, or a remembered miss.
struct ArtworkCacheEntry {
    QString status; // "hit" or "miss"; readers treat anything but "miss" as a hit
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> artworkURL; // the remote link the image came from
    std::optional<QString> appleURL;
    std::optional<ArtworkSourceKind> source;
    std::optional<QString> artworkFile; // a file name, never a path
    double fetchedAt = 0; // seconds since 1970

    bool isMiss() const { return status == QLatin1String("miss"); }

    QJsonObject toJson() const;
    QByteArray toBytes() const;
    // Fails for a missing "status" or "fetchedAt", a value of the wrong kind
    // or an unknown "source"; a null reads as absent.
    static Result<ArtworkCacheEntry> fromJson(const QJsonObject& object);
    static Result<ArtworkCacheEntry> fromBytes(const QByteArray& bytes);

    friend bool operator==(const ArtworkCacheEntry&, const ArtworkCacheEntry&) = default;
};

} // namespace larkspin
