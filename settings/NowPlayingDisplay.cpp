/*
 * Converts the now-playing display to its stored text and back through one table.
 */
#include "settings/NowPlayingDisplay.h"

#include "core/EnumForms.h"

namespace larkspin {

namespace {

// The settings decoder compares with "notch" itself and reads other texts as menuBar, so keep both
// in step.
constexpr EnumForms::Table<NowPlayingDisplay, 2> kForms = {{
    std::pair{NowPlayingDisplay::menuBar, QLatin1String("menuBar")},
    std::pair{NowPlayingDisplay::notch, QLatin1String("notch")},
}};

} // namespace

QString toString(NowPlayingDisplay value)
{
    return EnumForms::toText(kForms, value);
}

std::optional<NowPlayingDisplay> nowPlayingDisplayFromString(QStringView text)
{
    return EnumForms::fromText(kForms, text);
}

const std::array<NowPlayingDisplay, 2>& allNowPlayingDisplays()
{
    static const std::array<NowPlayingDisplay, 2> all = EnumForms::cases(kForms);
    return all;
}

} // namespace larkspin
