#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace larkspin {

// The choices of the desktop-lyrics stage. The text-backed cases are stored
// under their case names; the line count is stored as the JSON integer.
enum class DesktopLyricsPosition { centre, lower, upper };
enum class DesktopLyricsMovement { flow, focus, still };
enum class DesktopLyricsDisplays { main, all };
enum class DesktopLyricsTextColour { cover, vivid, white };
enum class DesktopLyricsCurrentLine { middle, top };
enum class DesktopLyricsLineCount { three = 3, five = 5 };
enum class DesktopLyricsFontStyle { serif, sans };

// The desktop-lyrics settings, kept and stored as one value.
struct DesktopLyricsSettings {
    bool isOn = false;
    DesktopLyricsPosition position = DesktopLyricsPosition::centre;
    DesktopLyricsMovement movement = DesktopLyricsMovement::flow;
    bool pausesOnBattery = false;
    bool savesEnergyAutomatically = true;
    DesktopLyricsDisplays displays = DesktopLyricsDisplays::main;
    bool hidesWhileMirroring = true;
    DesktopLyricsTextColour textColour = DesktopLyricsTextColour::cover;
    DesktopLyricsCurrentLine currentLine = DesktopLyricsCurrentLine::middle;
    DesktopLyricsLineCount lineCount = DesktopLyricsLineCount::five;
    DesktopLyricsFontStyle fontStyle = DesktopLyricsFontStyle::serif;

    bool operator==(const DesktopLyricsSettings&) const = default;
};

// All eleven keys, always.
QJsonObject toJson(const DesktopLyricsSettings& settings);

// Every key is read on its own: absent, null, the wrong kind or an unknown
// text gives that field's default. Only a value that is not an object fails
// as a whole (no value).
std::optional<DesktopLyricsSettings> desktopLyricsSettingsFromJson(const QJsonValue& value);

} // namespace larkspin
