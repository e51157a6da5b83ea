/*
 * Gives each repeat mode the lower-case word that setRepeatMode puts into its script; a value
 * outside the enum becomes "off".
 */
#include "sources/music/MusicRepeatMode.h"

namespace larkspin {

QString toString(MusicRepeatMode mode)
{
    switch (mode) {
    case MusicRepeatMode::off:
        return QStringLiteral("off");
    case MusicRepeatMode::all:
        return QStringLiteral("all");
    case MusicRepeatMode::one:
        return QStringLiteral("one");
    }
    return QStringLiteral("off");
}

} // namespace larkspin
