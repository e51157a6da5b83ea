#pragma once

#include <QUrl>

#include <functional>

namespace larkspin {

// Safari's two roads: its extension settings and a page opened in it. Both
// are empty where Safari is not on this system, and then the settings
// window's YouTube page and the first-run card offer no choice of browser
// and show the Chromium extension's road alone.
struct SafariRoads {
    std::function<void()> openExtensions;
    std::function<void(const QUrl&)> openPage;

    bool onSystem() const { return openExtensions && openPage; }
};

} // namespace larkspin
