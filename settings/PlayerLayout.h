#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace larkspin {

// Layout of the player panel. popover is never stored as a choice: it is what
// the panel uses while it hangs under the status item.
enum class PlayerLayout {
    compact,
    artwork,
    popover,
};

// The stored string form.
QString toString(PlayerLayout value);
// Exact match on a string form; any other text gives no value.
std::optional<PlayerLayout> playerLayoutFromString(QStringView text);
// Every case, in declaration order.
const std::array<PlayerLayout, 3>& allPlayerLayouts();

} // namespace larkspin
