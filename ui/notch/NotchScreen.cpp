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
    // A screen that reports no size (one being unplugged) cannot hold it.
    const auto sized = std::find_if(screens.begin(), screens.end(), [](const NotchScreen& s) {
        return !s.geometry.isEmpty();
    });
    if (sized == screens.end()) {
        return std::nullopt;
    }
    return *sized;
}

} // namespace larkspin
