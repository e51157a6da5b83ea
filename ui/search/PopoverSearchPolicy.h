#pragma once

#include <QString>

#include <optional>

// The player's search button: its tooltip and accessibility label from the
// quick-search shortcut (none when it is switched off). Pure.
namespace larkspin::PopoverSearchPolicy {

// "Search music", with the chord ("Ctrl+Alt+F") in parentheses when there is one.
QString help(const std::optional<QString>& chord);
// "Search music", followed by ", " and the chord's spoken name when there is one.
QString accessibilityLabel(const std::optional<QString>& spokenChord);

} // namespace larkspin::PopoverSearchPolicy
