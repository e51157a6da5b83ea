#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace larkspin::XkbKeyLabels {

// What a keymap prints on a key (given as a Mac virtual key code), with no
// modifier held and in the first layout; nothing for keys the keymap leaves
// empty. Dead keys answer the accent they type.
using Translator = std::function<std::optional<QString>(int macKeyCode)>;

// The X server's keymap when Qt runs on xcb, else xkbcommon's default keymap
// (its built-in defaults, or the XKB_DEFAULT_* environment). The keymap is
// read again whenever the application becomes active, so a layout changed
// meanwhile shows. Nothing at all when no keymap can be had.
Translator forDesktop();

// A keymap compiled from layout and variant names ("de", "fr"; "" for the
// default variant); an empty translator when xkbcommon knows no such layout.
Translator forLayout(const QString& layout, const QString& variant = {});

} // namespace larkspin::XkbKeyLabels
