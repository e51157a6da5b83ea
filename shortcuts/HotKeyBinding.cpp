/*
 * Supplies the chord each action starts with, from a fixed table indexed by the action's enum
 * value.
 */
#include "shortcuts/HotKeyBinding.h"

namespace larkspin {

namespace {
// 0x1000 and 0x800 give 0x1800; adding shift gives 0x1A00.
constexpr int controlOption = HotKeyChord::controlModifier | HotKeyChord::optionModifier;
constexpr int controlOptionShift = controlOption | HotKeyChord::shiftModifier;
} // namespace

// No two rows share a chord, so the defaults never clash among themselves. Keys 15 and 3 appear
// twice, told apart by shift.
const std::array<HotKeyBinding, hotKeyActionCount>& builtInHotKeyBindings()
{
    // Key codes name ANSI key positions: 49 Space, 124/123 Right/Left Arrow,
    // 15 R, 1 S, 46 M, 45 N, 37 L, 3 F, 43 comma, 2 D.
    static const std::array<HotKeyBinding, hotKeyActionCount> table{{
        {HotKeyAction::playPause, 49, controlOption},
        {HotKeyAction::next, 124, controlOption},
        {HotKeyAction::previous, 123, controlOption},
        {HotKeyAction::repeatSong, 15, controlOption},
        {HotKeyAction::repeatPlaylist, 15, controlOptionShift},
        {HotKeyAction::shuffle, 1, controlOption},
        {HotKeyAction::togglePanel, 46, controlOption},
        {HotKeyAction::toggleNowPlayingDisplay, 45, controlOption},
        {HotKeyAction::toggleLayout, 37, controlOption},
        {HotKeyAction::quickSearch, 3, controlOption},
        {HotKeyAction::recogniseSong, 3, controlOptionShift},
        {HotKeyAction::openSettings, 43, controlOption},
        {HotKeyAction::toggleDesktopLyrics, 2, controlOption},
    }};
    return table;
}

HotKeyChord defaultHotKeyChord(HotKeyAction action)
{
    // Correct only while the rows follow the enum order: quickSearch has value 9 and reads the
    // tenth row, key 3 with 0x1800.
    return builtInHotKeyBindings()[static_cast<std::size_t>(action)].chord();
}

} // namespace larkspin
