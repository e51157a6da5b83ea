/*
 * Turns one favourite into a JSON object and back. The shared texts go through TrackTexts, and the
 * remaining keys are handled here.
 */
#include "library/FavoriteTrack.h"

#include "core/json/ObjectReader.h"
#include "library/TrackTexts.h"

#include <cmath>

namespace larkspin {

QJsonObject FavoriteTrack::toJson() const
{
    QJsonObject o = TrackTexts::write(*this);
    // JSON has no NaN: such a time would come back as null and lose the record.
    o.insert(QStringLiteral("addedAt"), std::isfinite(addedAt) ? addedAt : 0.0);
    o.insert(QStringLiteral("source"), source);
    if (imageKey) {
        o.insert(QStringLiteral("imageKey"), *imageKey);
    }
    return o;
}

Result<FavoriteTrack> FavoriteTrack::fromJson(const QJsonObject& object)
{
    JsonRead::ObjectReader r(object, QStringLiteral("favourite"));
    FavoriteTrack f;
    TrackTexts::read(r, f);
    f.addedAt = r.requiredNumber("addedAt");
    const std::optional<QString> source = r.optionalText("source");
    f.imageKey = r.optionalText("imageKey");
    // The reader holds the failure of the reads above, so one check after the last of them covers
    // every field.
    if (!r.ok()) {
        return tl::unexpected(r.error());
    }
    if (source && !source->trimmed().isEmpty()) {
        f.source = *source;
    } else if (f.videoID.startsWith(QLatin1String("music:")) || f.url.startsWith(QLatin1String("music:"))) {
        f.source = QStringLiteral("music");
    } else if (f.videoID.startsWith(QLatin1String("spotify:")) || f.url.startsWith(QLatin1String("spotify:"))) {
        f.source = QStringLiteral("spotify");
    } else {
        // Neither prefix was found. A "localfile:" reference ends here too, and
        // FavoritesPolicy::normalized later sets its source from that prefix.
        f.source = QStringLiteral("youtube");
    }
    return f;
}

} // namespace larkspin
