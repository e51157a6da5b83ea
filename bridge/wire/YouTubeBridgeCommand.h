/*
 * Defines the tab commands a bridge message can carry and the optional values that go with them.
 * Names convert to and from text through free functions, while the parameters encode and decode
 * themselves and can fail with an Error in either direction.
 */
#pragma once

#include "core/async/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace larkspin {

// The tab commands, written on the wire as their case names.
enum class YouTubeBridgeCommandName {
    // The order is tied to the name table in the source file: add a case to both, at the same
    // position.
    play, pause, playPause, toggle, toggleRepeat, setRepeatMode, next, prev, seekBy,
    seekToPercent, seekToTime, setVolume, mute, unmute, toggleMute, setPlaybackRate,
    toggleCaptions, toggleTheater, toggleFullscreen, openURL, queryState, showTab
};

QString youTubeBridgeCommandNameText(YouTubeBridgeCommandName name);
// Exact, case-sensitive match of one of the 22 names.
std::optional<YouTubeBridgeCommandName> youTubeBridgeCommandNameFromText(const QString& text);

struct YouTubeBridgeCommandParams {
    std::optional<double> seconds;
    std::optional<double> percent;
    std::optional<double> volume;
    std::optional<double> rate;
    std::optional<QString> url;
    std::optional<QString> repeatMode;
    std::optional<bool> allowFocus;

    bool operator==(const YouTubeBridgeCommandParams&) const = default;

    Result<QJsonObject> toJson() const;
    static Result<YouTubeBridgeCommandParams> fromJson(const QJsonObject& object);
};

} // namespace larkspin
