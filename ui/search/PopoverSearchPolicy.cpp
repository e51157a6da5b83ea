/*
 * Builds the search button's tooltip and spoken label; a missing and an empty chord both give the
 * bare text, without empty parentheses or a trailing comma.
 */
#include "ui/search/PopoverSearchPolicy.h"

namespace larkspin::PopoverSearchPolicy {

QString help(const std::optional<QString>& chord)
{
    if (!chord || chord->isEmpty())
        return QStringLiteral("Search music");
    return QStringLiteral("Search music (") + *chord + u')';
}

QString accessibilityLabel(const std::optional<QString>& spokenChord)
{
    if (!spokenChord || spokenChord->isEmpty())
        return QStringLiteral("Search music");
    return QStringLiteral("Search music, ") + *spokenChord;
}

} // namespace larkspin::PopoverSearchPolicy
