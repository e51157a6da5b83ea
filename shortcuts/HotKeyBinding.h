#pragma once

#include "shortcuts/HotKeyAction.h"
#include "shortcuts/HotKeyChord.h"

#include <array>

namespace larkspin {

// One built-in default: the chord an action has until the user records another.
struct HotKeyBinding {
    HotKeyAction action;
    int keyCode;
    int modifiers;

    HotKeyChord chord() const { return HotKeyChord{keyCode, modifiers}; }
};

// The built-in table, one binding per action in declaration order.
const std::array<HotKeyBinding, hotKeyActionCount>& builtInHotKeyBindings();

// The action's built-in default chord.
HotKeyChord defaultHotKeyChord(HotKeyAction action);

} // namespace larkspin
