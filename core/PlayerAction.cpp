#include "core/PlayerAction.h"

#include "core/JsonRead.h"

#include <QHash>

namespace larkspin {

namespace {

constexpr std::array<PlayerAction, 6> kAllActions = {
    PlayerAction::prev,   PlayerAction::toggle,      PlayerAction::next,
    PlayerAction::resume, PlayerAction::panelToggle, PlayerAction::playURL,
};

QLatin1String form(PlayerAction action)
{
    switch (action) {
    case PlayerAction::prev:
        return QLatin1String("prev");
    case PlayerAction::toggle:
        return QLatin1String("toggle");
    case PlayerAction::next:
        return QLatin1String("next");
    case PlayerAction::resume:
        return QLatin1String("resume");
    case PlayerAction::panelToggle:
        return QLatin1String("panel_toggle");
    case PlayerAction::playURL:
        return QLatin1String("play_url");
    }
    return QLatin1String("prev");
}

} // namespace

QString toString(PlayerAction action)
{
    return QString(form(action));
}

std::optional<PlayerAction> playerActionFromString(QStringView text)
{
    for (PlayerAction action : kAllActions) {
        if (text == form(action)) {
            return action;
        }
    }
    return std::nullopt;
}

const std::array<PlayerAction, 6>& allPlayerActions()
{
    return kAllActions;
}

std::size_t qHash(PlayerAction action, std::size_t seed) noexcept
{
    return ::qHash(QStringView(toString(action)), seed);
}

QJsonValue toJson(PlayerAction action)
{
    return QJsonValue(toString(action));
}

Result<PlayerAction> playerActionFromJson(const QJsonValue& value)
{
    if (!value.isString()) {
        return fail(JsonRead::kDecodingError,
                    QStringLiteral("Expected a player action as text, found %1.")
                        .arg(JsonRead::kindName(value)));
    }
    const QString text = value.toString();
    if (auto action = playerActionFromString(text)) {
        return *action;
    }
    return fail(JsonRead::kDecodingError,
                QStringLiteral("\"%1\" is not a player action.").arg(text.left(64)));
}

} // namespace larkspin
