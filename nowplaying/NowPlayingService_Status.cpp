/*
 * Decides which status lines the player shows and carries out the action a user taps in them.
 * statusDisplay computes its answer from current members on each call and stores nothing, so
 * whatever it reads has to announce its changes through statusInputsChanged; installStatusWiring
 * forwards the signals that do so. The taps end in the Spotify app control or in openInBrowser,
 * which checks the address before any browser is asked. A failed Spotify launch comes back as a
 * transient status, which statusDisplay puts before everything else.
 */
#include "nowplaying/NowPlayingService.h"

#include "bridge/YouTubeBrowserRouter.h"
#include "core/HostPolicy.h"
#include "settings/SettingsStore.h"
#include "nowplaying/StatusLinesPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "platform/PowerStatus.h"
#include "platform/linux/ProcessBrowserLauncher.h"
#include "shortcuts/HotKeyAction.h"
#include "shortcuts/HotKeyBinding.h"
#include "sources/spotify/SpotifyAppControl.h"

#include <QSettings>

#ifndef LARKSPIN_YOUTUBE_HOME_URL
// A build may define this address and the domain below separately; defining one leaves the other
// at its default. Both must expand to quoted literals, because QStringLiteral accepts nothing
// else.
#define LARKSPIN_YOUTUBE_HOME_URL "https://www.youtube.com/"
#endif
#ifndef LARKSPIN_YOUTUBE_SITE_DOMAIN
#define LARKSPIN_YOUTUBE_SITE_DOMAIN "youtube.com"
#endif

namespace larkspin {

namespace {

constexpr char kSpotifyLog[] = "spotify-bridge";
constexpr char kYouTubeLog[] = "youtube";

QString youtubeHomeURL()
{
    return QStringLiteral(LARKSPIN_YOUTUBE_HOME_URL);
}

} // namespace

// Meant to run once per service: connecting a lambda again adds a second connection, and each
// change would then be announced twice. An input added to statusDisplay needs a connection here or
// its own emit, as in setYouTubeStatus.
void NowPlayingService::installStatusWiring()
{
    auto changed = [this] { emit statusInputsChanged(); };
    connections_.push_back(connect(this, &NowPlayingService::transientStatusChanged, this, changed));
    connections_.push_back(connect(this, &NowPlayingService::spotifyHintMessageChanged, this, changed));
    connections_.push_back(connect(this, &NowPlayingService::youtubeControlMessageChanged, this, changed));
    connections_.push_back(connect(this, &NowPlayingService::displayStateChanged, this, changed));
    connections_.push_back(connect(&spotifyApp_, &SpotifyAppControl::stateChanged, this, changed));
    connections_.push_back(connect(&settings_, &SettingsStore::spotifyEnabledChanged, this, changed));
    connections_.push_back(connect(&settings_, &SettingsStore::spotifyBackgroundLaunchEnabledChanged, this, changed));
}

void NowPlayingService::setYouTubeStatus(YouTubeModeStatus status)
{
    // An unchanged status is not announced, so repeated reports of the same value cause no
    // refresh.
    if (youtubeStatus_ == status) {
        return;
    }
    youtubeStatus_ = status;
    emit statusInputsChanged();
}

// Without a power status object the answer is false, the same as running on mains.
bool NowPlayingService::isOnBattery() const
{
    return powerStatus_ != nullptr && powerStatus_->isOnBattery();
}

// The first match wins: the transient status, then the lines of the selected source, then the
// Spotify hint, then nothing.
std::optional<StatusDisplay> NowPlayingService::statusDisplay() const
{
    if (transientStatus_) {
        return transientStatus_;
    }
    std::optional<StatusDisplay> lines;
    switch (playbackSource_) {
    case PlaybackSource::youtube:
        lines = StatusLinesPolicy::youtubeLines(youtubeControlMessage_, chromeYouTubeStatus(youtubeStatus_),
                                                youtubeStatus_, isOnBattery(),
                                                QStringLiteral(LARKSPIN_YOUTUBE_SITE_DOMAIN));
        break;
    case PlaybackSource::music:
        lines = StatusLinesPolicy::musicLines(musicStatusMessage(), displayState_, isMusicSyncingAction_);
        break;
    case PlaybackSource::spotify: {
        std::optional<StatusDisplay> reported;
        // The app's own lines are only one input: they go to the policy along with the start-up
        // state, the start-up failure and the background launch setting, and the policy picks what
        // is shown.
        if (std::optional<StatusLines> app = spotifyStatusLines()) {
            reported = StatusDisplay{app->primary, app->secondary, std::nullopt, false};
        }
        lines = StatusLinesPolicy::spotifyLines(spotifyApp_.isStartingUp(), spotifyApp_.startupFailed(), reported,
                                                settings_.spotifyBackgroundLaunchEnabled());
        break;
    }
    // These sources have no lines of their own, so they show at most a transient status or the
    // hint below.
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        break;
    }
    if (lines) {
        return lines;
    }
    // Checked outside the switch, so a hint that is set shows for whichever source is selected
    // once that source has no lines.
    if (spotifyHintMessage_) {
        return StatusDisplay{*spotifyHintMessage_, std::nullopt, std::nullopt, false};
    }
    return std::nullopt;
}

std::optional<QString> NowPlayingService::musicStatusMessage() const
{
    if (playbackSource_ != PlaybackSource::music) {
        return std::nullopt;
    }
    // The consent lines come from the Music automation status and the Music
    // controller's last refusal, neither of which exists yet: until then
    // nothing stands in the way.
    return std::nullopt;
}

bool NowPlayingService::shouldForceLarkspinStatusTitle(PlaybackSource source) const
{
    // The bridge's last tab state joins in with the YouTube bridge; without
    // it no tab was heard from.
    return StatusLinesPolicy::forceLarkspinTitle(source, youtubeStatus_, std::nullopt, nowMs());
}

// A disabled shortcut has no name, even when the user also gave it a chord of their own; otherwise
// the user's chord comes before the default one.
std::optional<QString> NowPlayingService::openSettingsChordName() const
{
    const QString id = toString(HotKeyAction::openSettings);
    if (settings_.disabledShortcuts().contains(id)) {
        return std::nullopt;
    }
    const auto custom = settings_.shortcutOverrides().constFind(id);
    const HotKeyChord chord = custom != settings_.shortcutOverrides().constEnd()
        ? custom.value()
        : defaultHotKeyChord(HotKeyAction::openSettings);
    return chord.longName();
}

// The callback decides alone when it is set. Without it the choice comes from the stored
// preference, the application's QSettings and the current time.
YouTubeBrowser NowPlayingService::currentYouTubeBrowser() const
{
    if (currentYouTubeBrowser_) {
        return currentYouTubeBrowser_();
    }
    QSettings defaults;
    return YouTubeBrowserRouter::currentBrowser(settings_.youtubeBrowserPreference(), defaults, nowSeconds());
}

void NowPlayingService::openInBrowser(const QString& url, YouTubeBrowser browser)
{
    // Only a web address ever reaches a browser command line.
    if (!HostPolicy::isOpenableWebAddress(url)) {
        return;
    }
    // The callback replaces the desktop launch entirely, and it too receives only addresses that
    // passed the check above.
    if (openInBrowser_) {
        openInBrowser_(url, browser);
        return;
    }
    QSettings defaults;
    ProcessBrowserLauncher desktop;
    YouTubeBrowserRouter::openInFront(url, browser, defaults, std::nullopt, desktop);
}

void NowPlayingService::performStatusAction(StatusDisplay::OpenAction action)
{
    switch (action) {
    case StatusDisplay::OpenAction::openSpotify:
        // openApp both tries the launch and reports the outcome, so the log line follows the call;
        // on false the user gets a transient status that points to the settings.
        if (spotifyApp_.openApp()) {
            log(QStringLiteral("user tapped Open Spotify — launching"), QLatin1String(kSpotifyLog));
            return;
        }
        log(QStringLiteral("open-spotify tapped but app not installed"), QLatin1String(kSpotifyLog));
        showTransientStatus({QStringLiteral("Spotify isn't installed"),
                             StatusLinesPolicy::settingsShortcutLine(openSettingsChordName()), std::nullopt, false});
        return;
    case StatusDisplay::OpenAction::openYouTube: {
        const QString url = youtubeHomeURL();
        // openInBrowser makes the same check, but silently. Checking here first keeps the log from
        // announcing a tab that would never open.
        if (!HostPolicy::isOpenableWebAddress(url)) {
            return;
        }
        const YouTubeBrowser browser = currentYouTubeBrowser();
        log(browser == YouTubeBrowser::chrome ? QStringLiteral("user tapped Open YouTube — opening a new Chrome tab")
                                              : QStringLiteral("user tapped Open YouTube — opening a new Safari tab"),
            QLatin1String(kYouTubeLog));
        openInBrowser(url, browser);
        return;
    }
    // Opens the shown video when the displayed address is a YouTube one and the home page
    // otherwise. The browser is fixed to Safari here, whatever currentYouTubeBrowser would answer.
    case StatusDisplay::OpenAction::showYouTubeTab: {
        // The bridge's intended video joins in with the YouTube bridge.
        const QString url = YouTubeURLPolicy::isYouTubeURL(displayState_.url) ? displayState_.url.trimmed()
                                                                              : youtubeHomeURL();
        if (!HostPolicy::isOpenableWebAddress(url)) {
            return;
        }
        log(QStringLiteral("user tapped Open in Safari — opening the requested video in a new tab"),
            QLatin1String(kYouTubeLog));
        openInBrowser(url, YouTubeBrowser::safari);
        return;
    }
    }
}

} // namespace larkspin
