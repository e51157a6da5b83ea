#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace larkspin {

// What this system knows of one Chromium-family browser on Linux. The bundle
// identifier stays the stored name of the browser, so settings written on
// any system keep their meaning.
struct ChromiumBrowser {
    QString bundleID;
    // Desktop-entry ids ("chromium.desktop") by which the browser is installed
    // and by which the desktop's mimeapps.list files name the default browser.
    QStringList desktopEntries;
    // Program names looked up on PATH.
    QStringList executables;
    // Tails of the real executable path of a running browser process.
    QStringList processPathTails;
    // Profile folder under the XDG config home; its NativeMessagingHosts
    // subfolder holds the host manifests. Empty: no Linux build.
    QString configFolder;
};

namespace ChromiumBrowsers {

// In the preference order of the bundle identifiers.
const std::vector<ChromiumBrowser>& all();
const ChromiumBrowser* byBundleID(const QString& bundleID);
const ChromiumBrowser* byDesktopEntry(const QString& desktopEntry);
// The browser whose process runs the executable at this path, if any.
std::optional<QString> bundleIDForExecutablePath(const QString& path);

} // namespace ChromiumBrowsers

} // namespace larkspin
