#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace larkspin {

// The things a system-wide hot key can do, in their fixed order. The order is
// part of the stored form: an action's stable id (the number it is registered
// under) is its position counting from 1.
enum class HotKeyAction {
    playPause,
    next,
    previous,
    repeatSong,
    repeatPlaylist,
    shuffle,
    togglePanel,
    toggleNowPlayingDisplay,
    toggleLayout,
    quickSearch,
    recogniseSong,
    openSettings,
    toggleDesktopLyrics,
};

inline constexpr std::size_t hotKeyActionCount = 13;

// Every action in declaration order.
const std::array<HotKeyAction, hotKeyActionCount>& allHotKeyActions();

// The actions offered on this system, built fresh on each call.
QList<HotKeyAction> availableHotKeyActions();

// The raw value: the case name ("playPause"). Settings files and the hot-key
// notification name actions by it.
QString toString(HotKeyAction action);

// The action a raw value names; nothing for any other text (case-sensitive).
std::optional<HotKeyAction> hotKeyActionFromString(QStringView raw);

// The user-facing name ("Play / Pause").
QString title(HotKeyAction action);

// 1 ... 13: the action's position in declaration order.
std::uint32_t stableId(HotKeyAction action);
std::optional<HotKeyAction> hotKeyActionFromStableId(std::uint32_t id);

std::size_t qHash(HotKeyAction action, std::size_t seed = 0) noexcept;

} // namespace larkspin
