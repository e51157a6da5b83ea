/*
 * Converts a toggle result to its script word and back through one table, so both directions
 * agree. No branch of the toggle script returns "failed".
 */
#include "sources/music/MusicToggleResult.h"

#include "core/EnumForms.h"

namespace larkspin {

namespace {

// A new enumerator needs a row here and a larger count.
constexpr EnumForms::Table<MusicToggleResult, 5> kTexts{{
    {MusicToggleResult::playing, QLatin1String("playing")},
    {MusicToggleResult::paused, QLatin1String("paused")},
    {MusicToggleResult::noContext, QLatin1String("no-context")},
    {MusicToggleResult::notRunning, QLatin1String("not-running")},
    {MusicToggleResult::failed, QLatin1String("failed")},
}};

} // namespace

QString toString(MusicToggleResult result)
{
    return EnumForms::toText(kTexts, result);
}

std::optional<MusicToggleResult> musicToggleResultFromString(QStringView text)
{
    return EnumForms::fromText(kTexts, text);
}

} // namespace larkspin
