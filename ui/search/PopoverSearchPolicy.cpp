#include "ui/search/PopoverSearchPolicy.h"

namespace larkspin::PopoverSearchPolicy {

QString help(const std::optional<QString>& chordGlyphs)
{
    if (!chordGlyphs || chordGlyphs->isEmpty())
        return QStringLiteral("Search music");
    return QStringLiteral("Search music (") + *chordGlyphs + u')';
}

QString accessibilityLabel(const std::optional<QString>& chordLongName)
{
    if (!chordLongName || chordLongName->isEmpty())
        return QStringLiteral("Search music");
    return QStringLiteral("Search music, ") + *chordLongName;
}

} // namespace larkspin::PopoverSearchPolicy
