/*
 * Converts the menu bar text style to its stored text and back through one table.
 */
#include "settings/MenuBarTextStyle.h"

#include "core/EnumForms.h"

namespace larkspin {

namespace {

// The settings decoder reads through this table and takes title for an unknown text, so renaming
// one loses that stored choice.
constexpr EnumForms::Table<MenuBarTextStyle, 3> kForms = {{
    std::pair{MenuBarTextStyle::title, QLatin1String("title")},
    std::pair{MenuBarTextStyle::artistTitle, QLatin1String("artistTitle")},
    std::pair{MenuBarTextStyle::titleArtist, QLatin1String("titleArtist")},
}};

} // namespace

QString toString(MenuBarTextStyle value)
{
    return EnumForms::toText(kForms, value);
}

std::optional<MenuBarTextStyle> menuBarTextStyleFromString(QStringView text)
{
    return EnumForms::fromText(kForms, text);
}

const std::array<MenuBarTextStyle, 3>& allMenuBarTextStyles()
{
    static const std::array<MenuBarTextStyle, 3> all = EnumForms::cases(kForms);
    return all;
}

} // namespace larkspin
