#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace larkspin {

// Whether the player panel floats or hangs under the status item.
enum class PlayerPlacement {
    floating,
    menuBar,
};

// The stored string form.
QString toString(PlayerPlacement value);
// Exact match on a string form; any other text gives no value.
std::optional<PlayerPlacement> playerPlacementFromString(QStringView text);
// Every case, in declaration order.
const std::array<PlayerPlacement, 2>& allPlayerPlacements();

} // namespace larkspin
