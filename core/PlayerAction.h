#pragma once

#include "core/async/Result.h"

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace larkspin {

// The transport commands every control ends in. The string forms appear in
// log lines; they are not stored in any file.
enum class PlayerAction {
    prev,
    toggle,
    next,
    resume,
    panelToggle,
    playURL,
};

// The string form, e.g. "panel_toggle".
QString toString(PlayerAction action);

// Exact match on the string form: no trimming, letter case significant.
std::optional<PlayerAction> playerActionFromString(QStringView text);

// Every action, in declaration order.
const std::array<PlayerAction, 6>& allPlayerActions();

// Hashes like the string form.
std::size_t qHash(PlayerAction action, std::size_t seed = 0) noexcept;

// JSON form: a single JSON string holding the string form.
QJsonValue toJson(PlayerAction action);
Result<PlayerAction> playerActionFromJson(const QJsonValue& value);

} // namespace larkspin
