#pragma once

#include "lyrics/DesktopLyricsPlayerButton.h"

#include <QString>
#include <QStringView>

#include <optional>

// The player's desktop-lyrics button and its "On your desktop" chip: what the
// button shows for the engine, the setting and the controller's status, and
// how each hosting surface draws both. Pure.
namespace larkspin::DesktopLyricsControlsPolicy {

// The surface that hosts the button: the artwork layout, the compact
// layout, the lyrics pane.
enum class Style { artwork, compact, lyrics };

// "artwork", "compact" or "lyrics"; anything else is no style.
std::optional<Style> styleFromString(QStringView text);

// No button without synced lyrics; off while the setting is off; on, or on
// but hidden when the hidden reason is one the button explains.
DesktopLyricsPolicy::PlayerButton buttonState(bool currentTrackHasSyncedLyrics, bool isOn,
                                              std::optional<DesktopLyricsPolicy::HiddenReason> buttonHiddenReason);

// "absent", "off", "on" or "onHidden".
QString toString(DesktopLyricsPolicy::PlayerButton::Kind kind);
std::optional<DesktopLyricsPolicy::PlayerButton::Kind> buttonKindFromString(QStringView text);

// The white glyph's opacity, and whether it sits on its capsule.
struct ButtonLook {
    double opacity = 1;
    bool isLit = false;

    bool operator==(const ButtonLook&) const = default;
};

// None for absent: nothing is drawn.
std::optional<ButtonLook> buttonLook(DesktopLyricsPolicy::PlayerButton::Kind kind, Style style);

// Only the artwork surface's unlit glyph needs the bare-glyph shadow: it sits
// on the cover without a capsule.
bool carriesBareGlyphShadow(const ButtonLook& look, Style style);

// Shared by the button and the chip; points.
struct Metrics {
    double glyphSize = 0;
    double frame = 0;
    // Top and bottom, inside the square frame.
    double capsuleInset = 0;
    // The hover halo; 0: a plain button without hover treatment.
    double haloDiameter = 0;
    // The chip's "music.mic" weight.
    const char* chipWeight = "semibold";
};

Metrics metrics(Style style);

} // namespace larkspin::DesktopLyricsControlsPolicy
