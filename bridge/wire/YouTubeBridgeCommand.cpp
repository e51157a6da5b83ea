/*
 * Turns tab commands and their parameters into wire JSON and back. Names go through one table
 * indexed by the enum's value, so the two directions agree as long as the table follows the enum.
 * Parameters are written only when set, and are read through a WireReader whose state is checked
 * once, after the last read.
 */
#include "bridge/wire/YouTubeBridgeCommand.h"

#include "bridge/wire/WireReader.h"

#include <array>
#include <cmath>

namespace larkspin {

namespace {

// Must keep the order of YouTubeBridgeCommandName, because a position here is cast to and from the
// enum: index 2 is playPause both ways. A swapped pair would still compile and send the wrong
// command.
constexpr std::array<const char*, 22> kNames = {
    "play", "pause", "playPause", "toggle", "toggleRepeat", "setRepeatMode", "next", "prev",
    "seekBy", "seekToPercent", "seekToTime", "setVolume", "mute", "unmute", "toggleMute",
    "setPlaybackRate", "toggleCaptions", "toggleTheater", "toggleFullscreen", "openURL",
    "queryState", "showTab"};

} // namespace

QString youTubeBridgeCommandNameText(YouTubeBridgeCommandName name)
{
    // at() throws std::out_of_range for a value cast from outside the enum's range.
    return QString::fromLatin1(kNames.at(static_cast<std::size_t>(name)));
}

std::optional<YouTubeBridgeCommandName> youTubeBridgeCommandNameFromText(const QString& text)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (text == QLatin1String(kNames[i])) {
            return static_cast<YouTubeBridgeCommandName>(i);
        }
    }
    return std::nullopt;
}

Result<QJsonObject> YouTubeBridgeCommandParams::toJson() const
{
    QJsonObject o;
    for (const auto& [key, value] : {std::pair{"seconds", seconds}, std::pair{"percent", percent},
                                     std::pair{"volume", volume}, std::pair{"rate", rate}}) {
        if (!value) {
            continue;
        }
        // JSON has no form for NaN or infinity, so one such value fails the whole encoding. A
        // parameter of 0 is set and does get written.
        if (!std::isfinite(*value)) {
            return fail(QString(WireJson::kEncodingError),
                        QStringLiteral("Command parameter \"%1\" is not finite.").arg(QLatin1String(key)));
        }
        o.insert(QLatin1String(key), *value);
    }
    if (url) {
        o.insert(QLatin1String("url"), *url);
    }
    if (repeatMode) {
        o.insert(QLatin1String("repeatMode"), *repeatMode);
    }
    if (allowFocus) {
        o.insert(QLatin1String("allowFocus"), *allowFocus);
    }
    return o;
}

Result<YouTubeBridgeCommandParams> YouTubeBridgeCommandParams::fromJson(const QJsonObject& object)
{
    WireReader r(object, QStringLiteral("command parameters"));
    YouTubeBridgeCommandParams p;
    p.seconds = r.optionalNumber("seconds");
    p.percent = r.optionalNumber("percent");
    p.volume = r.optionalNumber("volume");
    p.rate = r.optionalNumber("rate");
    p.url = r.optionalText("url");
    p.repeatMode = r.optionalText("repeatMode");
    p.allowFocus = r.optionalFlag("allowFocus");
    if (!r.ok()) {
        return tl::unexpected<Error>(r.error());
    }
    return p;
}

} // namespace larkspin
