#pragma once

#include "settings/MenuBarTextStyle.h"

#include <QString>

// Which words the status item shows for a song: tidying, the test whether an
// artist is worth showing, whether a title already names its artist, the
// one-line composition and the settings preview. Pure; any thread.
namespace larkspin::MenuBarTextPolicy {

// " – " (space, en dash, space).
QString separator();

// Format characters removed, white space runs collapsed to one space, trimmed.
QString tidy(const QString& text);

// Tidied, without the characters no font draws (control, private-use,
// unassigned and surrogate code points): a text that shows as it reads.
QString plain(const QString& text);

// Case and diacritics folded, "&" read as "and", every run of
// non-alphanumerics one space; never begins or ends with a space.
QString normalised(const QString& text);

// For an already tidied artist: false for texts without a letter, the
// placeholder artists and "track <digits>".
bool isWorthShowing(const QString& artist);

// Whole-word containment of the normalised needle in the normalised haystack.
bool mentions(const QString& haystack, const QString& needle);

// The status item's one line; empty when the tidied title is empty.
// checksTitleForArtist: drop the artist when the title already names it.
QString line(const QString& title, const QString& artist, MenuBarTextStyle style, bool checksTitleForArtist);

// The settings window's preview sentence for a style.
QString example(MenuBarTextStyle style);

} // namespace larkspin::MenuBarTextPolicy
