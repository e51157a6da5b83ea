/*
 * Gives each repeat mode one raw text, and has parsing and hashing go through that same text so
 * the three cannot drift apart.
 */
#include "nowplaying/RepeatModeState.h"

#include <QHash>

namespace larkspin {

QString toString(RepeatModeState mode)
{
    switch (mode) {
    case RepeatModeState::off:
        return QStringLiteral("off");
    case RepeatModeState::all:
        return QStringLiteral("all");
    case RepeatModeState::one:
        return QStringLiteral("one");
    }
    return QStringLiteral("off");
}

std::optional<RepeatModeState> repeatModeStateFromString(QStringView text)
{
    // The modes are listed by hand; one missing here would have a text that never parses back.
    for (const RepeatModeState mode : {RepeatModeState::off, RepeatModeState::all, RepeatModeState::one}) {
        if (text == toString(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

std::size_t qHash(RepeatModeState mode, std::size_t seed) noexcept
{
    return ::qHash(toString(mode), seed);
}

} // namespace larkspin
