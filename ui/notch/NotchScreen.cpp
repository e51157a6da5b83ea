/*
 * Turns Qt's screens into plain values and picks the one that carries the notch. The list is a
 * snapshot, so a later change of screens or panels needs a new call.
 */
#include "ui/notch/NotchScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace larkspin {

int NotchScreen::topPanelHeight() const
{
    // Both tops are global, so a screen that starts at y 1080 with free space from 1112 gives 32,
    // not 1112.
    return std::max(0, availableGeometry.top() - geometry.top());
}

QList<NotchScreen> desktopNotchScreens()
{
    QList<NotchScreen> screens;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return screens;
    }
    QList<QScreen*> ordered = QGuiApplication::screens();
    // The others keep their order; notchScreen() takes the first match, so this order breaks ties.
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && ordered.removeOne(primary)) {
        ordered.prepend(primary);
    }
    for (const QScreen* screen : std::as_const(ordered)) {
        screens.append({screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()});
    }
    return screens;
}

std::optional<NotchScreen> notchScreen(const QList<NotchScreen>& screens)
{
    // A panel outranks being primary: a second screen with one wins over a bare primary.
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
