/*
 * Hashes a screen's name and serial, byte by byte, into one number that depends on nothing else.
 */
#include "desktoplyrics/DesktopLyricsDisplay.h"

#include <QByteArray>

namespace larkspin::DesktopLyricsDisplay {

std::optional<std::uint32_t> displayID(const QString& name, const QString& serialNumber)
{
    if (name.isEmpty()) {
        return std::nullopt;
    }
    // The separator keeps "HDMI-1" + "23" apart from "HDMI-12" + "3".
    const QByteArray key = name.toUtf8() + '\0' + serialNumber.toUtf8();
    std::uint32_t hash = 2166136261u;
    for (const char byte : key) {
        // Without the cast, a negative char would sign-extend and disturb the upper bits.
        hash ^= static_cast<std::uint8_t>(byte);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace larkspin::DesktopLyricsDisplay
