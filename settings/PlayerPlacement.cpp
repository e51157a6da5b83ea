/*
 * Converts the player placement to its stored text and back through one table.
 */
#include "settings/PlayerPlacement.h"

#include "core/EnumForms.h"

namespace larkspin {

namespace {

// The settings decoder compares with "menuBar" itself and reads other texts as floating, so keep
// both in step.
constexpr EnumForms::Table<PlayerPlacement, 2> kForms = {{
    std::pair{PlayerPlacement::floating, QLatin1String("floating")},
    std::pair{PlayerPlacement::menuBar, QLatin1String("menuBar")},
}};

} // namespace

QString toString(PlayerPlacement value)
{
    return EnumForms::toText(kForms, value);
}

std::optional<PlayerPlacement> playerPlacementFromString(QStringView text)
{
    return EnumForms::fromText(kForms, text);
}

const std::array<PlayerPlacement, 2>& allPlayerPlacements()
{
    static const std::array<PlayerPlacement, 2> all = EnumForms::cases(kForms);
    return all;
}

} // namespace larkspin
