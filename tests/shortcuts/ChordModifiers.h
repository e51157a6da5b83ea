// Short names for the chord modifiers that the shortcut tables spell out.
#pragma once

#include "shortcuts/HotKeyChord.h"

namespace larkspin::test {

constexpr int ctrl = HotKeyChord::controlModifier;
constexpr int opt = HotKeyChord::optionModifier;
constexpr int shift = HotKeyChord::shiftModifier;
constexpr int cmd = HotKeyChord::commandModifier;

} // namespace larkspin::test
