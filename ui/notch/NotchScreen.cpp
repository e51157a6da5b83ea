#include "ui/notch/NotchScreen.h"

#include <QGuiApplication>

#include <algorithm>

namespace larkspin {

int NotchScreen::topPanelHeight() const
{
    return std::max(0, availableGeometry.top() - geometry.top());
}

std::optional<NotchScreen> notchScreen(const QList<NotchScreen>& screens)
{
    const auto panelled = std::find_if(screens.begin(), screens.end(), [](const NotchScreen& s) {
        return !s.geometry.isEmpty() && s.topPanelHeight() > 0;
    });
    if (panelled != screens.end()) {
        return *panelled;
    }
    if (screens.isEmpty()) {
        return std::nullopt;
    }
    return screens.first();
}

QString notchUnavailableReason()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return QStringLiteral("the notch needs an X11 session");
    }
    return {};
}

} // namespace larkspin
