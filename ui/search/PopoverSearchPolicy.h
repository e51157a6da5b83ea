#pragma once

#include <QString>

#include <optional>

// The player's search button: its tooltip and accessibility label from the
// quick-search shortcut (none when it is switched off). Pure.
namespace larkspin::PopoverSearchPolicy {

// "Search music", with the chord's glyphs in parentheses when there are any.
QString help(const std::optional<QString>& chordGlyphs);
// "Search music", followed by ", " and the chord's long name when there is one.
QString accessibilityLabel(const std::optional<QString>& chordLongName);

} // namespace larkspin::PopoverSearchPolicy
