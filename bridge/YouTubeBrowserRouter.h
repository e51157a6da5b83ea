#pragma once

#include "bridge/YouTubeBrowser.h"

#include <QStringList>

#include <optional>

class QSettings;

// What the system says about the browsers, asked afresh on every call. On
// Linux a Chromium-family browser is known by its desktop entry or its
// program on PATH, the default browser by xdg-settings; Safari never exists.
namespace larkspin::YouTubeBrowserRouter {

inline constexpr const char* kLastSeenAtKey = "youtube.chromeExtensionLastSeenAt";
inline constexpr const char* kBrowserKey = "youtube.chromeExtensionBrowser";
inline constexpr double kSeenWindowSeconds = 2'592'000;

QStringList installedChromium();
std::optional<QString> systemDefaultBrowserBundleID();
// The bridge's Chrome browser when set, else the stored one when known.
std::optional<QString> extensionBrowserBundleID(const std::optional<QString>& bridgeBrowser,
                                                QSettings& defaults);
bool chromeExtensionSeen(QSettings& defaults, double nowSeconds);
// The pure part of currentBrowser, over the facts the system gave.
YouTubeBrowser currentBrowserFrom(YouTubeBrowserPreference preference, const QStringList& installed,
                                  const std::optional<QString>& defaultBrowser, bool extensionSeen);
YouTubeBrowser currentBrowser(YouTubeBrowserPreference preference, QSettings& defaults);
void noteChromeExtensionConnected(const std::optional<QString>& browser, QSettings& defaults,
                                  double nowSeconds);

} // namespace larkspin::YouTubeBrowserRouter
