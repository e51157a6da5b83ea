/*
 * Reduces lyrics availability, the setting and a hidden reason to one button kind, then turns that
 * kind and the hosting surface into a look. buttonState makes the kind, buttonLook gives its
 * opacity and capsule, and carriesBareGlyphShadow works from that look. Sizes depend on the
 * surface alone, whatever the kind.
 */
#include "ui/panel/DesktopLyricsButtonPolicy.h"

#include "desktoplyrics/DesktopLyricsPolicy.h"

#include <algorithm>

namespace larkspin::DesktopLyricsControlsPolicy {

namespace {

using DesktopLyricsPolicy::PlayerButton;
using Kind = PlayerButton::Kind;

} // namespace

std::optional<Style> styleFromString(QStringView text)
{
    if (text == u"artwork")
        return Style::artwork;
    if (text == u"compact")
        return Style::compact;
    if (text == u"lyrics")
        return Style::lyrics;
    return std::nullopt;
}

PlayerButton buttonState(bool currentTrackHasSyncedLyrics, bool isOn,
                         std::optional<DesktopLyricsPolicy::HiddenReason> buttonHiddenReason)
{
    // Missing synced lyrics outrank the setting: the button is absent even when the setting is on.
    if (!currentTrackHasSyncedLyrics)
        return {Kind::absent};
    if (!isOn)
        return {Kind::off};
    if (!buttonHiddenReason)
        return {Kind::on};
    // A reason outside this list reads as plain on, so the glyph stays at full opacity instead of
    // dropping to 0.35.
    const auto& explained = DesktopLyricsPolicy::buttonExplainsReasons();
    if (std::ranges::find(explained, *buttonHiddenReason) != explained.end())
        return PlayerButton::hiddenBecause(*buttonHiddenReason);
    return {Kind::on};
}

QString toString(Kind kind)
{
    switch (kind) {
    case Kind::onHidden:
        return QStringLiteral("onHidden");
    case Kind::absent:
        // Leaves the switch for the shared return below, which also answers a value that matches
        // no enumerator.
        break;
    case Kind::off:
        return QStringLiteral("off");
    case Kind::on:
        return QStringLiteral("on");
    }
    return QStringLiteral("absent");
}

std::optional<Kind> buttonKindFromString(QStringView text)
{
    // Parsing compares against toString, so the spellings cannot drift apart. A new kind must be
    // added to this list too, or its text would not be read back.
    for (Kind kind : {Kind::onHidden, Kind::absent, Kind::off, Kind::on}) {
        if (text == toString(kind))
            return kind;
    }
    return std::nullopt;
}

std::optional<ButtonLook> buttonLook(Kind kind, Style style)
{
    switch (kind) {
    case Kind::absent:
        return std::nullopt;
    case Kind::off:
        switch (style) {
        case Style::artwork:
            return ButtonLook{0.95, false};
        case Style::compact:
            return ButtonLook{0.85, false};
        case Style::lyrics:
            return ButtonLook{0.78, false};
        }
        break;
    case Kind::on:
        return ButtonLook{1.0, true};
    case Kind::onHidden:
        return ButtonLook{0.35, true};
    }
    return std::nullopt;
}

bool carriesBareGlyphShadow(const ButtonLook& look, Style style) { return style == Style::artwork && !look.isLit; }

Metrics metrics(Style style)
{
    switch (style) {
    case Style::artwork:
        // The capsule is the frame less the inset at top and bottom: 24 - 2 * 2.5 = 19 points high
        // here.
        return {.glyphSize = 12, .frame = 24, .capsuleInset = 2.5, .haloDiameter = 28, .chipWeight = "semibold"};
    case Style::compact:
        return {.glyphSize = 11, .frame = 20, .capsuleInset = 1.5, .haloDiameter = 0, .chipWeight = "medium"};
    // The lyrics metrics double as the fallback after the switch.
    case Style::lyrics:
        break;
    }
    return {.glyphSize = 11, .frame = 18, .capsuleInset = 1.5, .haloDiameter = 0, .chipWeight = "semibold"};
}

} // namespace larkspin::DesktopLyricsControlsPolicy
