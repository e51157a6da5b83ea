/*
 * Turns plain facts about the bridge, the permissions and the installed browsers into the setup
 * model's answers: flags, an onboarding state and the sentences shown beside them. Nothing is kept
 * between calls; the clock, the earlier handshake and the paths come in as arguments. safariLink
 * builds on isLive, and onboardingState takes a link flag of that sort to choose the next step.
 * The Chromium launch target and the browser names come from YouTubeBrowserPolicy.
 */
#include "ui/setup/SetupModelPolicy.h"

#include "bridge/YouTubeBrowserPolicy.h"

namespace larkspin::SetupModelPolicy {

bool safariExtensionEnabled(const ExtensionStatus& status, bool chromeOnly, bool lastHandshakeReady)
{
    if (status.extensionEnabled) {
        return true;
    }
    if (chromeOnly) {
        return false;
    }
    return status.ready || lastHandshakeReady;
}

std::optional<QString> safariExtensionError(bool enabled, const ExtensionStatus& status, bool lastHandshakeReady)
{
    // Being enabled is not enough for silence: one sign of life is needed too. With
    // extensionEnabled true but ready, connected and the last handshake all false, this falls
    // through to the reconnect sentence.
    if (enabled && (status.ready || lastHandshakeReady || status.connected)) {
        return std::nullopt;
    }
    if (status.extensionEnabled) {
        return QStringLiteral("Extension not responding. Open youtube.com in Safari and press Reconnect.");
    }
    // Can be none as well, so a disabled extension without a recorded error gives no message.
    return status.lastError;
}

bool isLive(std::optional<std::int64_t> lastStateUpdatedAtMs, std::int64_t nowMs)
{
    // No timestamp means not live, and the test before && keeps the empty optional from being
    // read. With nowMs 100000, a state from 65001 is 34999 ms old and live.
    return lastStateUpdatedAtMs && nowMs - *lastStateUpdatedAtMs < connectionWindowMs;
}

bool safariLink(std::optional<std::int64_t> lastStateUpdatedAtMs, std::int64_t nowMs, bool lastStateFromChrome,
                bool safariTabReporting)
{
    if (!isLive(lastStateUpdatedAtMs, nowMs)) {
        return false;
    }
    return lastStateFromChrome ? safariTabReporting : true;
}

YouTubeOnboardingState onboardingState(bool installed, bool extensionEnabled, bool tabOpen, bool link,
                                       const std::optional<QString>& error)
{
    YouTubeOnboardingState state;
    state.isAppInstalled = installed;
    state.extensionEnabled = extensionEnabled;
    state.hasYouTubeTabOpen = tabOpen;
    state.youtubeConnected = link;
    state.lastError = error;
    using Phase = YouTubeOnboardingPhase;
    // Only this branch can set websiteAccessLikelyNeeded: extension and tab are there, so a
    // missing link points at website access. A missing install still takes the phase, but the hint
    // is set beside it.
    if (extensionEnabled && tabOpen) {
        if (!installed) {
            state.phase = Phase::installToApplications;
            state.websiteAccessLikelyNeeded = !link;
        } else if (link) {
            state.phase = Phase::connected;
        } else {
            state.phase = Phase::allowWebsites;
            state.websiteAccessLikelyNeeded = true;
        }
        return state;
    }
    if (!installed) {
        state.phase = Phase::installToApplications;
    } else if (!extensionEnabled) {
        state.phase = Phase::enableExtension;
    } else {
        // No tab is open here, yet a link passed in as true still makes the phase connected.
        state.phase = link ? Phase::connected : Phase::openYouTube;
    }
    return state;
}

QString musicAccessStatusText(bool granted)
{
    return granted ? QStringLiteral("Granted") : QStringLiteral("Not granted");
}

QString automationStatusText(const MusicAutomationStatus& status, bool musicAccessGranted)
{
    using Kind = MusicAutomationStatus::Kind;
    switch (status.kind) {
    case Kind::granted:
        return QStringLiteral("Granted");
    case Kind::needsPrompt:
        return musicAccessGranted ? QStringLiteral("Grant control for play/pause and track changes")
                                  : QStringLiteral("Grant Apple Music access first");
    case Kind::denied:
        return QStringLiteral("Allow Larkspin in Privacy & Security > Automation");
    case Kind::unavailable:
        break;
    }
    return status.code == -600 ? QStringLiteral("Open Music once, then press Grant Control")
                               : QStringLiteral("Music control status unavailable");
}

std::optional<QString> musicAccessAnswer(MusicAccessStatus before, MusicAccessStatus after)
{
    // The new status matters only when nothing was decided before. From denied to authorized still
    // gives the Settings sentence, since that case ignores it.
    switch (before) {
    case MusicAccessStatus::notDetermined:
        if (after == MusicAccessStatus::authorized) {
            return std::nullopt;
        }
        return QStringLiteral("When macOS asks for Apple Music access, click Allow. If the prompt does not return, "
                              "enable Larkspin in System Settings -> Privacy & Security -> Media & Apple Music.");
    case MusicAccessStatus::denied:
    case MusicAccessStatus::restricted:
        return QStringLiteral("Enable Larkspin in System Settings -> Privacy & Security -> Media & Apple Music.");
    case MusicAccessStatus::authorized:
        return std::nullopt;
    case MusicAccessStatus::unavailable:
        break;
    }
    return QStringLiteral("Music access status is unavailable. Open System Settings and allow Larkspin in Privacy & "
                          "Security.");
}

ChromeUIPolicy::ChromeOffer chromeOffer(bool chromiumInstalled, bool chromiumIsDefault, bool chromeExtensionSeen,
                                        YouTubeBrowserPreference preference)
{
    using Offer = ChromeUIPolicy::ChromeOffer;
    if (!chromiumInstalled) {
        return Offer::none;
    }
    if (chromiumIsDefault || chromeExtensionSeen) {
        return Offer::choice;
    }
    // An installed Chromium that is neither the default nor seen with the extension is merely
    // offered, and only while the preference is automatic.
    return preference == YouTubeBrowserPreference::automatic ? Offer::offer : Offer::choice;
}

bool isInApplicationsFolder(const QString& resolvedPath, const QString& homePath)
{
    if (resolvedPath.startsWith(QLatin1String("/Applications/"))) {
        return true;
    }
    if (homePath.isEmpty()) {
        return false;
    }
    QString home = homePath;
    // Trailing slashes go so that the joined prefix has a single one: "/home/u//" gives
    // "/home/u/Applications/". The size test keeps a lone "/" from being cut to nothing.
    while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) {
        home.chop(1);
    }
    return resolvedPath.startsWith(home + QStringLiteral("/Applications/"));
}

std::optional<QString> useChromeTarget(const std::optional<QString>& extensionBrowser,
                                       const std::optional<QString>& systemDefaultBrowser,
                                       const QStringList& installedChromium)
{
    if (extensionBrowser) {
        return extensionBrowser;
    }
    return YouTubeBrowserPolicy::chromiumLaunchTarget(systemDefaultBrowser, installedChromium, std::nullopt);
}

QString useChromeLabel(const std::optional<QString>& target)
{
    return QStringLiteral("Use ") + YouTubeBrowserPolicy::displayName(target) + QStringLiteral(" instead");
}

} // namespace larkspin::SetupModelPolicy
