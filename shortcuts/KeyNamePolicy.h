#pragma once

#include "shortcuts/HotKeyChord.h"

#include <QString>
#include <QStringList>

#include <optional>

// How a chord reads to the user, the one place that names keys: every
// surface that shows a chord (key caps, sentences, menus, spoken values)
// asks here. Linux keyboards name their modifiers Ctrl, Alt, Shift and Super,
// always in that order, whatever the stored bits' values.
namespace larkspin::KeyNamePolicy {

// The words of the modifier bits set, in the order Ctrl, Alt, Shift, Super.
QStringList modifierNames(int modifiers);

// The fixed name of a key that has one (Space, arrows, Enter, F1 … F20,
// keypad keys and the rest), which wins over what the layout prints on it.
std::optional<QString> namedKeyLabel(int keyCode);

// The named label, else what the layout prints on the key (cleaned by
// HotKeyChord::translatedKeyLabel), else "Key " + the decimal code.
QString keyLabel(int keyCode, const KeyLabelTranslator& translate = {});

// One cap per modifier, then the key: {"Ctrl", "Alt", "M"}.
QStringList keyCaps(const HotKeyChord& chord, const KeyLabelTranslator& translate = {});

// The chord in running text: "Ctrl+Alt+M", "Ctrl+Alt+Space".
QString sentence(const HotKeyChord& chord, const KeyLabelTranslator& translate = {});
// The same for a key known by what it types rather than by its key code,
// such as the digit of Ctrl+2.
QString sentence(int modifiers, const QString& keyLabel);

// The chord for a screen reader: modifiers as spoken words and "comma" and
// "period" for those keys, joined by "-": "Control-Alt-comma".
QString spoken(const HotKeyChord& chord, const KeyLabelTranslator& translate = {});

// The chord as a menu entry's shortcut text ("Ctrl+Alt+F"), or nothing when
// its key has no menu equivalent (HotKeyChord::menuKeyEquivalent).
std::optional<QString> menuShortcut(const HotKeyChord& chord, const KeyLabelTranslator& translate = {});

} // namespace larkspin::KeyNamePolicy
