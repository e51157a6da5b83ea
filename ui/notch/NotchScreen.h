#pragma once

#include <QList>
#include <QRect>

#include <optional>

namespace larkspin {

// One screen as the notch places itself on it, in Qt's global coordinates
// (logical pixels, top left, y down): the whole screen and the part the
// desktop's panels leave free, and how many of the window system's pixels
// make one of its points.
struct NotchScreen {
    QRect geometry;
    QRect availableGeometry;
    double devicePixelRatio = 1;

    // What the top panel takes of the screen's height; 0 without one.
    int topPanelHeight() const;
    bool operator==(const NotchScreen&) const = default;
};

// Qt's screens as the notch sees them, the primary first; none without a
// QGuiApplication.
QList<NotchScreen> desktopNotchScreens();

// The screen that gets the notch: the first one with a top panel, else the
// primary (the first of the list) or the first that has a size; none without
// a screen of any size. No Linux screen has
// a camera housing, so none is preferred for one.
std::optional<NotchScreen> notchScreen(const QList<NotchScreen>& screens);

} // namespace larkspin
