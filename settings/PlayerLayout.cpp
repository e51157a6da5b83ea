/*
 * Converts the player layout to its stored text and back through one table.
 */
#include "settings/PlayerLayout.h"

#include "core/EnumForms.h"

namespace larkspin {

namespace {

// The popover row serves these functions only: the settings decoder bypasses the table and reads
// "popover" as compact.
constexpr EnumForms::Table<PlayerLayout, 3> kForms = {{
    std::pair{PlayerLayout::compact, QLatin1String("compact")},
    std::pair{PlayerLayout::artwork, QLatin1String("artwork")},
    std::pair{PlayerLayout::popover, QLatin1String("popover")},
}};

} // namespace

QString toString(PlayerLayout value)
{
    return EnumForms::toText(kForms, value);
}

std::optional<PlayerLayout> playerLayoutFromString(QStringView text)
{
    return EnumForms::fromText(kForms, text);
}

const std::array<PlayerLayout, 3>& allPlayerLayouts()
{
    static const std::array<PlayerLayout, 3> all = EnumForms::cases(kForms);
    return all;
}

} // namespace larkspin
