#pragma once

#include "bridge/wire/YouTubeBridgeCommand.h"

#include <QString>

#include <optional>

namespace larkspin {

// What the app asks of a YouTube tab, in player terms. The bridge speaks in
// wire commands; YouTubeCommandPolicy translates.
struct YouTubeCommand {
    enum class Kind {
        setRepeatMode, seek, seekToTime, setVolume, setPlaybackRate, openURL, openURLWithoutFocus,
        openURLWithTabActivation, play, playWithoutFocus, playWithTabActivation, pause, toggle,
        toggleRepeat, next, prev, toggleMute, queryState
    };

    Kind kind = Kind::queryState;
    double number = 0; // seek, seekToTime (seconds), setVolume, setPlaybackRate
    QString text;      // setRepeatMode, the openURL kinds

    static YouTubeCommand of(Kind kind) { return {kind, 0, {}}; }
    static YouTubeCommand withNumber(Kind kind, double number) { return {kind, number, {}}; }
    static YouTubeCommand withText(Kind kind, QString text) { return {kind, 0, std::move(text)}; }

    bool operator==(const YouTubeCommand&) const = default;
};

// One wire command, ready for the bridge.
struct YouTubeWireCommand {
    YouTubeBridgeCommandName name = YouTubeBridgeCommandName::queryState;
    std::optional<YouTubeBridgeCommandParams> params;
    bool operator==(const YouTubeWireCommand&) const = default;
};

namespace YouTubeCommandPolicy {

inline constexpr double kMinimumRate = 0.25;
inline constexpr double kMaximumRate = 4.0;

enum class Route {
    wire,         // send `wire`
    requestState, // no command: ask the tabs for their state
    nothing       // a blank address or a number that is not finite: nothing goes out
};

struct Translation {
    Route route = Route::nothing;
    YouTubeWireCommand wire;
    bool operator==(const Translation&) const = default;
};

// The wire form: volume clamped to 0...1, rate to 0.25...4, addresses
// trimmed (a blank one sends nothing), the no-focus kinds marked
// allowFocus=false. A number that is not finite sends nothing: no clamp or
// jump can be derived from it.
Translation translate(const YouTubeCommand& command);

// The log form: the case name, and its value in parentheses ("seek(seconds: 5)",
// "openURL(\"https://…\")").
QString text(const YouTubeCommand& command);

} // namespace YouTubeCommandPolicy

} // namespace larkspin
