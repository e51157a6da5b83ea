#pragma once

#include "bridge/ChromeUIPolicy.h"
#include "platform/MusicPermissions.h"
#include "settings/YouTubeBrowserPreference.h"
#include "ui/setup/SetupTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The setup model's rules over plain facts read from the bridge, the
// platform and the settings.
namespace larkspin::SetupModelPolicy {

// A tab state younger than this counts as a live connection.
inline constexpr std::int64_t connectionWindowMs = 35'000;

// What the bridge says about the browser extension.
struct ExtensionStatus {
    bool extensionEnabled = false;
    bool connected = false;
    bool ready = false;
    std::optional<QString> lastError;
};

// Chrome only: no Safari relay connection while a Chrome one is open; then
// only the bridge's own "enabled" counts, not an older positive probe.
bool safariExtensionEnabled(const ExtensionStatus& status, bool chromeOnly, bool lastHandshakeReady);
std::optional<QString> safariExtensionError(bool enabled, const ExtensionStatus& status, bool lastHandshakeReady);

// A tab state exactly 35 s old is no longer live.
bool isLive(std::optional<std::int64_t> lastStateUpdatedAtMs, std::int64_t nowMs);

// The Safari side of the link: live, and when the newest state came from
// Chrome, only while a Safari tab still reports.
bool safariLink(std::optional<std::int64_t> lastStateUpdatedAtMs, std::int64_t nowMs, bool lastStateFromChrome,
                bool safariTabReporting);

// The onboarding state's phase table.
YouTubeOnboardingState onboardingState(bool installed, bool extensionEnabled, bool tabOpen, bool safariLink,
                                       const std::optional<QString>& error);

QString musicAccessStatusText(bool granted);
QString automationStatusText(const MusicAutomationStatus& status, bool musicAccessGranted);
// The help sentence after asking for library access; none when all is well.
std::optional<QString> musicAccessAnswer(MusicAccessStatus before, MusicAccessStatus after);

ChromeUIPolicy::ChromeOffer chromeOffer(bool chromiumInstalled, bool chromiumIsDefault, bool chromeExtensionSeen,
                                        YouTubeBrowserPreference preference);

// True for a resolved path under "/Applications/" or the home folder's
// "Applications/"; a folder whose name merely begins with Applications does
// not count.
bool isInApplicationsFolder(const QString& resolvedPath, const QString& homePath);

// The use-Chrome link: the extension's browser, else the Chromium launch
// target among the installed ones (which may be none), and its label.
std::optional<QString> useChromeTarget(const std::optional<QString>& extensionBrowser,
                                       const std::optional<QString>& systemDefaultBrowser,
                                       const QStringList& installedChromium);
QString useChromeLabel(const std::optional<QString>& target);

} // namespace larkspin::SetupModelPolicy
