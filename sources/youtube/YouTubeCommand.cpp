/*
 * Translates player commands into wire commands for the bridge, and into text for logs. translate
 * picks a route by kind and uses small helpers to fill in the parameters that kind needs. A
 * default Translation has the route nothing, so a helper refuses bad input by returning empty
 * braces. Both functions work from the command alone and change nothing outside themselves.
 */
#include "sources/youtube/YouTubeCommand.h"

#include <algorithm>
#include <cmath>

namespace larkspin::YouTubeCommandPolicy {

namespace {

using Kind = YouTubeCommand::Kind;
using Name = YouTubeBridgeCommandName;

Translation wire(Name name, std::optional<YouTubeBridgeCommandParams> params = std::nullopt)
{
    return {Route::wire, {name, std::move(params)}};
}

YouTubeBridgeCommandParams noFocus()
{
    YouTubeBridgeCommandParams params;
    params.allowFocus = false;
    return params;
}

// With allowFocusAbsent the allowFocus field is left unset rather than set to true; otherwise it
// is false. The address is trimmed before the blank test, so one made of spaces sends nothing.
Translation open(const QString& address, bool allowFocusAbsent)
{
    const QString url = address.trimmed();
    if (url.isEmpty()) {
        return {};
    }
    YouTubeBridgeCommandParams params = allowFocusAbsent ? YouTubeBridgeCommandParams{} : noFocus();
    params.url = url;
    return wire(Name::openURL, params);
}

// The last argument is a pointer to a member: it names which optional field receives the value, so
// seconds, volume and rate share one check.
Translation number(Name name, double value, std::optional<double> YouTubeBridgeCommandParams::* field)
{
    if (!std::isfinite(value)) {
        return {};
    }
    YouTubeBridgeCommandParams params;
    params.*field = value;
    return wire(name, params);
}

} // namespace

Translation translate(const YouTubeCommand& command)
{
    switch (command.kind) {
    case Kind::setRepeatMode: {
        YouTubeBridgeCommandParams params;
        params.repeatMode = command.text;
        return wire(Name::setRepeatMode, params);
    }
    case Kind::seek:
        return number(Name::seekBy, command.number, &YouTubeBridgeCommandParams::seconds);
    case Kind::seekToTime:
        return number(Name::seekToTime, command.number, &YouTubeBridgeCommandParams::seconds);
    case Kind::setVolume:
        // Clamped before the hand-over: 1.5 goes out as 1.0, and -0.2 as 0.0.
        return number(Name::setVolume, std::clamp(command.number, 0.0, 1.0), &YouTubeBridgeCommandParams::volume);
    case Kind::setPlaybackRate:
        // A rate of 0.1 goes out as 0.25, and 5 as 4.
        return number(Name::setPlaybackRate, std::clamp(command.number, kMinimumRate, kMaximumRate),
                      &YouTubeBridgeCommandParams::rate);
    case Kind::openURL:
        return open(command.text, true);
    case Kind::openURLWithoutFocus:
    case Kind::openURLWithTabActivation:
        // Bringing the tab forward is left to whoever asked: the page is
        // only told not to take focus.
        return open(command.text, false);
    case Kind::play:
        return wire(Name::play);
    // On the wire these two kinds are the same; the difference between them matters to the caller
    // alone.
    case Kind::playWithoutFocus:
    case Kind::playWithTabActivation:
        return wire(Name::play, noFocus());
    case Kind::pause:
        return wire(Name::pause);
    case Kind::toggle:
        return wire(Name::toggle);
    case Kind::toggleRepeat:
        return wire(Name::toggleRepeat);
    case Kind::next:
        return wire(Name::next);
    case Kind::prev:
        return wire(Name::prev);
    case Kind::toggleMute:
        return wire(Name::toggleMute);
    case Kind::queryState:
        // Has no wire command here: the caller must ask the bridge for a state instead.
        return {Route::requestState, {}};
    }
    return {};
}

QString text(const YouTubeCommand& command)
{
    // Indexed by the numeric value of Kind, so the names must keep the enum's order and number. A
    // kind added to the enum without a name here would shift the log names or read past the end.
    static const char* const names[] = {
        "setRepeatMode", "seek", "seekToTime", "setVolume", "setPlaybackRate", "openURL", "openURLWithoutFocus",
        "openURLWithTabActivation", "play", "playWithoutFocus", "playWithTabActivation", "pause", "toggle",
        "toggleRepeat", "next", "prev", "toggleMute", "queryState"};
    const QString name = QLatin1String(names[static_cast<int>(command.kind)]);
    switch (command.kind) {
    case Kind::setRepeatMode:
    case Kind::openURL:
    case Kind::openURLWithoutFocus:
    case Kind::openURLWithTabActivation:
        // The command's own value is printed, not the translated one: an address keeps its outer
        // spaces, and a volume of 1.5 is logged as 1.5 although 1 is sent.
        return name + QStringLiteral("(\"%1\")").arg(command.text);
    case Kind::seek:
    case Kind::seekToTime:
        return name + QStringLiteral("(seconds: %1)").arg(command.number);
    case Kind::setVolume:
    case Kind::setPlaybackRate:
        return name + QStringLiteral("(%1)").arg(command.number);
    default:
        return name;
    }
}

} // namespace larkspin::YouTubeCommandPolicy
