#pragma once

#include <QString>

// Texts that came from outside (a song's tag, a text of a stored document)
// are cut here before anything keeps them: a title of a megabyte would make
// every list, model and view that shows it hold and lay out that megabyte.
namespace larkspin::TextLengthPolicy {

// The longest text kept, in UTF-16 code units.
inline constexpr qsizetype maxLength = 4096;

// `text` when it is within maxLength, else its first maxLength units; a cut
// that would part the two halves of a surrogate pair is made before the pair.
QString capped(QString text);

} // namespace larkspin::TextLengthPolicy
