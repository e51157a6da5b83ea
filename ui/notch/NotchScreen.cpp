#include "ui/notch/NotchScreen.h"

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

} // namespace larkspin
