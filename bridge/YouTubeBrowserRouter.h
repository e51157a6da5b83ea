#pragma once

#include "bridge/YouTubeBrowser.h"

#include <QStringList>

#include <functional>

#include <optional>

class QSettings;

namespace larkspin {
class BrowserLauncher;
}

// What the system says about the browsers. On
// Linux a Chromium-family browser is known by its desktop entry or its
// program on PATH, the default browser by the desktop's mimeapps.list files;
// Safari never exists.
namespace larkspin::YouTubeBrowserRouter {

inline constexpr const char* kLastSeenAtKey = "youtube.chromeExtensionLastSeenAt";
inline constexpr const char* kBrowserKey = "youtube.chromeExtensionBrowser";
inline constexpr double kSeenWindowSeconds = 2'592'000;

QStringList installedChromium();
// The default browser when it is a Chromium-family one. Never waits: the
// files are read at the first call and again when one of them changes.
// Main thread.
std::optional<QString> systemDefaultBrowserBundleID();
// The bridge's Chrome browser when set, else the stored one when known.
std::optional<QString> extensionBrowserBundleID(const std::optional<QString>& bridgeBrowser,
                                                QSettings& defaults);
bool chromeExtensionSeen(QSettings& defaults, double nowSeconds);
// The pure part of currentBrowser, over the facts the system gave.
YouTubeBrowser currentBrowserFrom(YouTubeBrowserPreference preference, const QStringList& installed,
                                  const std::optional<QString>& defaultBrowser, bool extensionSeen);
// nowSeconds: the injected clock's time, for the "extension seen" window.
YouTubeBrowser currentBrowser(YouTubeBrowserPreference preference, QSettings& defaults, double nowSeconds);
// A program with its argument list; never a shell string.
struct LaunchCommand {
    QString program;
    QStringList arguments;
    bool operator==(const LaunchCommand&) const = default;
};
// Finds a program by name (PATH lookup in the app, a table in tests).
using ExecutableLookup = std::function<QString(const QString& name)>;

std::optional<LaunchCommand> browserCommand(const QString& bundleID, const QString& url,
                                            const ExecutableLookup& lookup);
// The chosen browser when it can be found, else the desktop's default
// handler (xdg-open). Safari does not exist here: it takes the default.
std::optional<LaunchCommand> openInFrontCommand(const QString& url, YouTubeBrowser browser,
                                                const std::optional<QString>& launchTarget,
                                                const ExecutableLookup& lookup);

// The Chromium-family browsers with a running process, in list order.
QStringList runningChromium();
bool isExtensionBrowserRunning(const std::optional<QString>& extensionBrowser);
// bridgeBrowser: the browser of the extension connected now, if any; else the
// one remembered in defaults.
void openInFront(const QString& url, YouTubeBrowser browser, QSettings& defaults,
                 const std::optional<QString>& bridgeBrowser, BrowserLauncher& launcher);
// Asks a running browser for a window, which brings it forward.
void bringRunningBrowserForward(const QString& bundleID, BrowserLauncher& launcher);

void noteChromeExtensionConnected(const std::optional<QString>& browser, QSettings& defaults,
                                  double nowSeconds);

} // namespace larkspin::YouTubeBrowserRouter
