/*
 * Turns a recent play into a JSON object and back, leaving the seven shared texts to TrackTexts so
 * that both directions use the same keys.
 */
#include "library/RecentTrack.h"

#include "core/json/ObjectReader.h"
#include "library/TrackTexts.h"

#include <cmath>

namespace larkspin {

QJsonObject RecentTrack::toJson() const
{
    QJsonObject o = TrackTexts::write(*this);
    // JSON has no NaN or infinity, and fromJson requires a number here, so such a time is written
    // as 0.
    o.insert(QStringLiteral("playedAt"), std::isfinite(playedAt) ? playedAt : 0.0);
    if (source) {
        o.insert(QStringLiteral("source"), *source);
    }
    if (artworkKey) {
        o.insert(QStringLiteral("artworkKey"), *artworkKey);
    }
    return o;
}

Result<RecentTrack> RecentTrack::fromJson(const QJsonObject& object)
{
    JsonRead::ObjectReader r(object, QStringLiteral("recent track"));
    RecentTrack t;
    TrackTexts::read(r, t);
    t.playedAt = r.requiredNumber("playedAt");
    t.source = r.optionalText("source");
    t.artworkKey = r.optionalText("artworkKey");
    if (!r.ok()) {
        return tl::unexpected(r.error());
    }
    return t;
}

} // namespace larkspin
