#pragma once

#include <optional>

class QKeyEvent;

// The one table between the Mac virtual key codes the settings keep and the
// Linux keys: evdev codes (linux/input-event-codes.h), and X11 key codes,
// which are evdev + 8. Everything that grabs, records or labels a key on
// Linux goes through here. Keys are matched by position: the Mac code of the
// key where a US ANSI keyboard has "A" is the evdev KEY_A, whatever letter
// the layout in force prints on it.
namespace larkspin::MacKeyCodes {

// Nothing for a key code the table does not know (either direction).
std::optional<int> evdevFromMac(int macKeyCode);
std::optional<int> macFromEvdev(int evdevCode);

// X11 key codes run from 8 to 255; nothing outside that.
std::optional<int> xKeycodeFromMac(int macKeyCode);
std::optional<int> macFromXKeycode(int xKeycode);

// A Qt key (Qt::Key) for keys whose event carries no native scan code (the
// offscreen platform, synthetic events): letters, digits, punctuation of a
// US layout, and the named keys.
std::optional<int> macFromQtKey(int qtKey);
// The other way: the Qt key a US layout has at that position, F keys
// included; nothing for a code the table does not know.
std::optional<int> qtKeyFromMac(int macKeyCode);

// The Mac key code of a key event: its native scan code where the window
// system gives X11/xkb key codes (xcb, Wayland), else its Qt key.
std::optional<int> macFromKeyEvent(const QKeyEvent& event);

} // namespace larkspin::MacKeyCodes
