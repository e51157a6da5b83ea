#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace larkspin {

// What the status item's text shows.
enum class MenuBarTextStyle {
    title,
    artistTitle,
    titleArtist,
};

// The stored string form.
QString toString(MenuBarTextStyle value);
// Exact match on a string form; any other text gives no value.
std::optional<MenuBarTextStyle> menuBarTextStyleFromString(QStringView text);
// Every case, in declaration order.
const std::array<MenuBarTextStyle, 3>& allMenuBarTextStyles();

} // namespace larkspin
