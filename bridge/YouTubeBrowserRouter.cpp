/*
 * Gathers what the desktop knows about browsers, hands it to the pure rules and starts the program
 * they lead to. Installed browsers come from desktop entries and the search path, running ones
 * from /proc, and the extension's last visit from the settings. Recording a connection feeds later
 * answers, since the stored time and browser are read back when the current browser or a launch
 * target is chosen. Command building is kept apart from starting, with the program lookup passed
 * in.
 */
#include "bridge/YouTubeBrowserRouter.h"

#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/wire/ChromiumBrowsers.h"
#include "core/HostPolicy.h"
#include "platform/BrowserLauncher.h"
#include "platform/linux/XdgDefaultBrowser.h"

#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace larkspin::YouTubeBrowserRouter {

namespace {

// Read from the desktop's mimeapps.list files at the first ask and again
// only when one of them changes, so asking is free.
const XdgDefaultBrowser& defaultBrowser()
{
    // Never destroyed: its watch ends with the process.
    static const XdgDefaultBrowser* const reader = new XdgDefaultBrowser();
    return *reader;
}

} // namespace

QStringList installedChromium()
{
    // Either a desktop entry or a program on the search path is enough, so a browser installed
    // without one of them is still found. Each appears once, in the table's order.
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
    const std::optional<QString> entry = defaultBrowser().desktopEntry();
    // The pointer is null both when the desktop names no default and when the default is not in
    // the Chromium table; both end as none.
    if (const auto* browser = entry ? ChromiumBrowsers::byDesktopEntry(*entry) : nullptr) {
        return browser->bundleID;
    }
    return std::nullopt;
}

std::optional<QString> extensionBrowserBundleID(const std::optional<QString>& bridgeBrowser, QSettings& defaults)
{
    // The browser on the live link wins and is returned as given. Only the stored id is checked
    // against the list, which also rejects the empty text of a missing setting.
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
    // Zero is the default for a missing setting and means never seen; without that test a small
    // clock value could fall inside the window.
    return seenAt > 0 && nowSeconds - seenAt <= kSeenWindowSeconds;
}

// Takes every fact as an argument, so the rule can be run for any mix of them. With the automatic
// preference, a Firefox default and Brave installed, it answers chrome; with nothing installed it
// answers safari.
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
    // This matters when the installed list is empty: a Chromium default whose extension was seen
    // lately still gives chrome. With any browser installed, the last line gives the same answer.
    if (chromiumDefault && extensionSeen) {
        return YouTubeBrowser::chrome;
    }
    return installed.isEmpty() ? YouTubeBrowser::safari : YouTubeBrowser::chrome;
}

YouTubeBrowser currentBrowser(YouTubeBrowserPreference preference, QSettings& defaults, double nowSeconds)
{
    return currentBrowserFrom(preference, installedChromium(), systemDefaultBrowserBundleID(),
                              chromeExtensionSeen(defaults, nowSeconds));
}

void noteChromeExtensionConnected(const std::optional<QString>& browser, QSettings& defaults, double nowSeconds)
{
    // The time is stored even when the browser is absent or unlisted. In that case the id stored
    // earlier stays, so one vague connection does not erase a known browser.
    defaults.setValue(QLatin1String(kLastSeenAtKey), nowSeconds);
    if (browser && YouTubeBrowserPolicy::chromiumBundleIDs().contains(*browser)) {
        defaults.setValue(QLatin1String(kBrowserKey), *browser);
    }
}

std::optional<LaunchCommand> browserCommand(const QString& bundleID, const QString& url,
                                            const ExecutableLookup& lookup)
{
    // The address is checked before any lookup, so a refused one never becomes a program argument.
    if (!HostPolicy::isOpenableWebAddress(url)) {
        return std::nullopt;
    }
    const auto* browser = ChromiumBrowsers::byBundleID(bundleID);
    if (!browser) {
        return std::nullopt;
    }
    // Names are tried in the table's order and the first that resolves is used; if none does, the
    // caller gets none and can choose another way.
    for (const auto& name : browser->executables) {
        const QString path = lookup(name);
        if (!path.isEmpty()) {
            return LaunchCommand{path, {url}};
        }
    }
    return std::nullopt;
}

// Tries the chosen Chromium browser first and the desktop's own opener second. The second road
// also serves safari and a missing launch target, so the page may then open in whatever the
// desktop has as its default.
std::optional<LaunchCommand> openInFrontCommand(const QString& url, YouTubeBrowser browser,
                                                const std::optional<QString>& launchTarget,
                                                const ExecutableLookup& lookup)
{
    if (!HostPolicy::isOpenableWebAddress(url)) {
        return std::nullopt;
    }
    if (browser == YouTubeBrowser::chrome && launchTarget) {
        // A target whose program cannot be found falls through to xdg-open instead of giving up.
        if (auto command = browserCommand(*launchTarget, url, lookup)) {
            return command;
        }
    }
    const QString opener = lookup(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        return std::nullopt;
    }
    return LaunchCommand{opener, {url}};
}

namespace {

void start(const std::optional<LaunchCommand>& command, BrowserLauncher& launcher)
{
    // With no command nothing is started and the caller is not told.
    if (command) {
        launcher.start(command->program, command->arguments);
    }
}

ExecutableLookup lookupWith(const BrowserLauncher& launcher)
{
    // The launcher is held by reference, so the lookup must not outlive it; openInFront uses it up
    // within the same call.
    return [&launcher](const QString& name) { return launcher.findProgram(name); };
}

} // namespace

// Scans /proc afresh at each call, so the answer is current but costs a walk over all processes.
QStringList runningChromium()
{
    QSet<QString> running;
    const auto entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const auto& pid : entries) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        // Process directories have purely numeric names; the rest of /proc is skipped.
        if (!numeric) {
            continue;
        }
        // The link names the program file itself, so the match does not depend on the command
        // line.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (const auto id = ChromiumBrowsers::bundleIDForExecutablePath(exe)) {
            running.insert(*id);
        }
    }
    // A browser runs many processes, which the set folds into one. Walking the policy list then
    // gives a fixed order and drops ids the policy does not know.
    QStringList ordered;
    for (const auto& id : YouTubeBrowserPolicy::chromiumBundleIDs()) {
        if (running.contains(id)) {
            ordered << id;
        }
    }
    return ordered;
}

bool isExtensionBrowserRunning(const std::optional<QString>& extensionBrowser)
{
    return YouTubeBrowserPolicy::extensionBrowserRunning(extensionBrowser, runningChromium());
}

void openInFront(const QString& url, YouTubeBrowser browser, QSettings& defaults,
                 const std::optional<QString>& bridgeBrowser, BrowserLauncher& launcher)
{
    std::optional<QString> target;
    // The searches for installed and default browsers are made only for chrome, as
    // openInFrontCommand ignores the target otherwise.
    if (browser == YouTubeBrowser::chrome) {
        target = YouTubeBrowserPolicy::chromiumLaunchTarget(systemDefaultBrowserBundleID(), installedChromium(),
                                                            extensionBrowserBundleID(bridgeBrowser, defaults));
    }
    start(openInFrontCommand(url, browser, target, lookupWith(launcher)), launcher);
}

void bringRunningBrowserForward(const QString& bundleID, BrowserLauncher& launcher)
{
    // Starting the program would launch a browser that is not running, so that case stops here.
    if (!runningChromium().contains(bundleID)) {
        return;
    }
    const auto* browser = ChromiumBrowsers::byBundleID(bundleID);
    if (!browser) {
        return;
    }
    for (const auto& name : browser->executables) {
        const QString path = launcher.findProgram(name);
        if (!path.isEmpty()) {
            // Started without an address, so no page is asked for. Returning at once keeps a
            // second executable name of the same browser from being started too.
            launcher.start(path, {});
            return;
        }
    }
}

} // namespace larkspin::YouTubeBrowserRouter
