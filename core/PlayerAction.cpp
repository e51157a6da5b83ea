/*
 * Maps player actions to and from text and JSON through the single table kForms, which also
 * supplies the list of actions; hashing and JSON writing go through toString.
 */
#include "core/PlayerAction.h"

#include "core/EnumForms.h"

#include <QHash>

namespace larkspin {

namespace {

// The count 6 recurs in the return type of allPlayerActions, so adding an action means changing
// both.
constexpr EnumForms::Table<PlayerAction, 6> kForms = {{
    std::pair{PlayerAction::prev, QLatin1String("prev")},
    std::pair{PlayerAction::toggle, QLatin1String("toggle")},
    std::pair{PlayerAction::next, QLatin1String("next")},
    std::pair{PlayerAction::resume, QLatin1String("resume")},
    std::pair{PlayerAction::panelToggle, QLatin1String("panel_toggle")},
    std::pair{PlayerAction::playURL, QLatin1String("play_url")},
}};

} // namespace

QString toString(PlayerAction value)
{
    return EnumForms::toText(kForms, value);
}

std::optional<PlayerAction> playerActionFromString(QStringView text)
{
    return EnumForms::fromText(kForms, text);
}

const std::array<PlayerAction, 6>& allPlayerActions()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference; C++ guards this initialisation against concurrent first calls.
    static const std::array<PlayerAction, 6> all = EnumForms::cases(kForms);
    return all;
}

std::size_t qHash(PlayerAction value, std::size_t seed) noexcept
{
    return ::qHash(QStringView(toString(value)), seed);
}

QJsonValue toJson(PlayerAction value)
{
    return QJsonValue(toString(value));
}

Result<PlayerAction> playerActionFromJson(const QJsonValue& value)
{
    return EnumForms::fromJson(kForms, value, QStringLiteral("a player action"));
}

} // namespace larkspin
