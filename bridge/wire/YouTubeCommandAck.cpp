/*
 * Writes a command's acknowledgement as wire JSON and reads it back. The tab state inside is
 * optional, and YouTubeTabState does its encoding and decoding.
 */
#include "bridge/wire/YouTubeCommandAck.h"

#include "bridge/wire/WireReader.h"

namespace larkspin {

Result<QJsonObject> YouTubeCommandAck::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("commandId"), commandId);
    o.insert(QLatin1String("ok"), ok);
    if (error) {
        o.insert(QLatin1String("error"), *error);
    }
    o.insert(QLatin1String("seq"), seq);
    if (state) {
        // A state that cannot be written, such as one with a NaN duration, fails the whole
        // acknowledgement.
        auto encoded = state->toJson();
        if (!encoded) {
            return tl::unexpected<Error>(encoded.error());
        }
        o.insert(QLatin1String("state"), *encoded);
    }
    o.insert(QLatin1String("updatedAtMs"), updatedAtMs);
    return o;
}

Result<YouTubeCommandAck> YouTubeCommandAck::fromJson(const QJsonObject& object)
{
    WireReader r(object, QStringLiteral("acknowledgement"));
    YouTubeCommandAck a;
    a.commandId = r.requiredText("commandId");
    a.ok = r.requiredFlag("ok");
    a.error = r.optionalText("error");
    a.seq = r.requiredInteger("seq");
    if (const auto nested = r.optionalObject("state")) {
        auto state = YouTubeTabState::fromJson(*nested);
        if (state) {
            a.state = *state;
        } else {
            // An acknowledgement with a broken state is refused instead of being accepted without
            // it; recording the error in `r` lets the check below catch it.
            r.failWith(state.error());
        }
    }
    a.updatedAtMs = r.requiredInteger("updatedAtMs");
    if (!r.ok()) {
        return tl::unexpected<Error>(r.error());
    }
    return a;
}

} // namespace larkspin
