#include "bridge/YouTubeBrowserRouter.h"

#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/wire/ChromiumBrowsers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace larkspin::YouTubeBrowserRouter {

QStringList installedChromium()
{
    QStringList found;
    for (const auto& browser : ChromiumBrowsers::all()) {
        bool present = false;
        for (const auto& entry : browser.desktopEntries) {
            if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry).isEmpty()) {
                present = true;
            }
        }
        for (const auto& program : browser.executables) {
            if (!QStandardPaths::findExecutable(program).isEmpty()) {
                present = true;
            }
        }
        if (present) {
            found << browser.bundleID;
        }
    }
    return found;
}

std::optional<QString> systemDefaultBrowserBundleID()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-settings"));
    if (tool.isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    process.start(tool, {QStringLiteral("get"), QStringLiteral("default-web-browser")});
    if (!process.waitForFinished(2000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(500);
        return std::nullopt;
    }
    const QString entry = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (const auto* browser = ChromiumBrowsers::byDesktopEntry(entry)) {
        return browser->bundleID;
    }
    return std::nullopt;
}

std::optional<QString> extensionBrowserBundleID(const std::optional<QString>& bridgeBrowser, QSettings& defaults)
{
    if (bridgeBrowser) {
        return bridgeBrowser;
    }
    const QString stored = defaults.value(QLatin1String(kBrowserKey)).toString();
    if (YouTubeBrowserPolicy::chromiumBundleIDs().contains(stored)) {
        return stored;
    }
    return std::nullopt;
}

bool chromeExtensionSeen(QSettings& defaults, double nowSeconds)
{
    const double seenAt = defaults.value(QLatin1String(kLastSeenAtKey), 0.0).toDouble();
    return seenAt > 0 && nowSeconds - seenAt <= kSeenWindowSeconds;
}

YouTubeBrowser currentBrowserFrom(YouTubeBrowserPreference preference, const QStringList& installed,
                                  const std::optional<QString>& defaultBrowser, bool extensionSeen)
{
    switch (preference) {
    case YouTubeBrowserPreference::safari:
        return YouTubeBrowser::safari;
    case YouTubeBrowserPreference::chrome:
        return installed.isEmpty() ? YouTubeBrowser::safari : YouTubeBrowser::chrome;
    case YouTubeBrowserPreference::automatic:
        break;
    }
    // Safari does not exist here: wherever the rule falls back to it, a
    // Chromium-family browser that is installed takes its place.
    const bool chromiumDefault = defaultBrowser && YouTubeBrowserPolicy::chromiumBundleIDs().contains(*defaultBrowser);
    if (chromiumDefault && extensionSeen) {
        return YouTubeBrowser::chrome;
    }
    return installed.isEmpty() ? YouTubeBrowser::safari : YouTubeBrowser::chrome;
}

YouTubeBrowser currentBrowser(YouTubeBrowserPreference preference, QSettings& defaults)
{
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    return currentBrowserFrom(preference, installedChromium(), systemDefaultBrowserBundleID(),
                              chromeExtensionSeen(defaults, now));
}

void noteChromeExtensionConnected(const std::optional<QString>& browser, QSettings& defaults, double nowSeconds)
{
    defaults.setValue(QLatin1String(kLastSeenAtKey), nowSeconds);
    if (browser && YouTubeBrowserPolicy::chromiumBundleIDs().contains(*browser)) {
        defaults.setValue(QLatin1String(kBrowserKey), *browser);
    }
}

} // namespace larkspin::YouTubeBrowserRouter
