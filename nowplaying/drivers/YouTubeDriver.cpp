#include "nowplaying/drivers/YouTubeDriver.h"

#include "bridge/YouTubeBrowserRouter.h"
#include "core/HostPolicy.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/LyricsContextPolicy.h"
#include "nowplaying/PlayerStateFile.h"
#include "nowplaying/PollIntervalPolicy.h"
#include "nowplaying/StatusLinesPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "platform/PowerStatus.h"
#include "platform/linux/ProcessBrowserLauncher.h"
#include "settings/SettingsStore.h"

#include <QSettings>

#ifndef LARKSPIN_YOUTUBE_HOME_URL
#define LARKSPIN_YOUTUBE_HOME_URL "https://www.youtube.com/"
#endif
#ifndef LARKSPIN_YOUTUBE_SITE_DOMAIN
#define LARKSPIN_YOUTUBE_SITE_DOMAIN "youtube.com"
#endif

namespace larkspin {

namespace {

constexpr char kYouTubeLog[] = "youtube";

QString youtubeHomeURL()
{
    return QStringLiteral(LARKSPIN_YOUTUBE_HOME_URL);
}

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

YouTubeDriver::YouTubeDriver(SettingsStore& settings, Hooks hooks) : settings_(settings), hooks_(std::move(hooks)) {}

YouTubeDriver::~YouTubeDriver()
{
    QObject::disconnect(following_);
    if (commandStop_) {
        commandStop_->request_stop();
    }
    if (openStop_) {
        openStop_->request_stop();
    }
}

double YouTubeDriver::pollInterval(const PlayerState& shown, bool lyricsActive) const
{
    return PollIntervalPolicy::interval(source(), shown, lyricsActive, false);
}

void YouTubeDriver::seek(double)
{
    host().log(QStringLiteral("seek dropped: no YouTube tab control yet"), QLatin1String(kYouTubeLog));
}

void YouTubeDriver::requestRepeatMode(RepeatModeState)
{
    host().log(QStringLiteral("repeat change dropped: no YouTube tab control yet"), QLatin1String(kYouTubeLog));
}

std::optional<StatusDisplay> YouTubeDriver::deadButtonFeedback() const
{
    // The Chromium lines of a missing tab wait for the bridge's browser
    // routing; without them the Safari line applies.
    if (status_ == YouTubeModeStatus::noTab) {
        return StatusDisplay{QStringLiteral("YouTube isn't connected"),
                             QStringLiteral("Open YouTube and play to continue"),
                             StatusDisplay::OpenAction::openYouTube, false};
    }
    return std::nullopt;
}

void YouTubeDriver::loadStateFiles()
{
    host().loadStateFile(QLatin1String(cacheFileName), [this](const QByteArray& bytes) -> std::function<void()> {
        std::optional<PlayerState> state = PlayerStateFile::decode(bytes);
        if (!state) {
            return {};
        }
        return [this, state = *state] { cache_ = state; };
    });
}

void YouTubeDriver::leave(PlaybackSource)
{
    // Pausing the tab waits for the bridge.
    trackTransitionLoading_ = false;
    trackTransitionSoftTimedOut_ = false;
}

void YouTubeDriver::enter(PlaybackSource)
{
    // The hand-off from Music, the reconnect, the tab check and the state
    // request wait for the bridge.
    trackTransitionLoading_ = false;
    trackTransitionSoftTimedOut_ = false;
    isAdPlaying_ = false;

    PlayerState state = host().displayState();
    state.track.clear();
    state.artist.clear();
    state.album.clear();
    state.appleURL.clear();
    state.url.clear();
    state.state = QStringLiteral("idle");
    state.position = 0;
    state.duration = 0;
    state.pending = false;
    state.metaLoading = false;
    if (cache_ && (!blank(cache_->artURL) || !blank(cache_->artPath))) {
        state.artURL = cache_->artURL;
        state.artPath = cache_->artPath;
    } else {
        state.artPath = QLatin1String(DriverHost::artworkClearMarker);
        state.artURL.clear();
    }
    host().show(state);
}

bool YouTubeDriver::isOnBattery() const
{
    return hooks_.powerStatus != nullptr && hooks_.powerStatus->isOnBattery();
}

std::optional<StatusDisplay> YouTubeDriver::statusLines() const
{
    return StatusLinesPolicy::youtubeLines(controlMessage_, std::nullopt, status_, isOnBattery(),
                                           QStringLiteral(LARKSPIN_YOUTUBE_SITE_DOMAIN));
}

bool YouTubeDriver::forcesAppTitle(qint64 nowMs) const
{
    // The bridge's last tab sighting joins in with the bridge's controller;
    // without it no tab was heard from.
    return StatusLinesPolicy::forceLarkspinTitle(source(), status_, std::nullopt, nowMs);
}

std::optional<LyricsTrackContext> YouTubeDriver::lyricsContext(const PlayerState& shown, qint64 nowMs) const
{
    const std::optional<YouTubeTabState> tab = hooks_.tabState ? hooks_.tabState() : std::nullopt;
    return LyricsContextPolicy::lyricsTrackContext(source(), shown, std::nullopt, tab, nowMs,
                                                   YouTubeURLPolicy::kMusicHost);
}

YouTubeBrowser YouTubeDriver::currentBrowser() const
{
    if (hooks_.currentBrowser) {
        return hooks_.currentBrowser();
    }
    QSettings defaults;
    return YouTubeBrowserRouter::currentBrowser(settings_.youtubeBrowserPreference(), defaults,
                                                static_cast<double>(host().clock().nowMs()) / 1000.0);
}

void YouTubeDriver::openInBrowser(const QString& url, YouTubeBrowser browser)
{
    // Only a web address ever reaches a browser command line.
    if (!HostPolicy::isOpenableWebAddress(url)) {
        return;
    }
    if (hooks_.openInBrowser) {
        hooks_.openInBrowser(url, browser);
        return;
    }
    QSettings defaults;
    ProcessBrowserLauncher desktop;
    YouTubeBrowserRouter::openInFront(url, browser, defaults, std::nullopt, desktop);
}

bool YouTubeDriver::performStatusAction(StatusDisplay::OpenAction action)
{
    switch (action) {
    case StatusDisplay::OpenAction::openSpotify:
        return false;
    case StatusDisplay::OpenAction::openYouTube: {
        const QString url = youtubeHomeURL();
        if (!HostPolicy::isOpenableWebAddress(url)) {
            return true;
        }
        const YouTubeBrowser browser = currentBrowser();
        host().log(browser == YouTubeBrowser::chrome
                       ? QStringLiteral("user tapped Open YouTube — opening a new Chrome tab")
                       : QStringLiteral("user tapped Open YouTube — opening a new Safari tab"),
                   QLatin1String(kYouTubeLog));
        openInBrowser(url, browser);
        return true;
    }
    case StatusDisplay::OpenAction::showYouTubeTab: {
        // The bridge's intended video joins in with the bridge's controller.
        const PlayerState& shown = host().displayState();
        const QString url = YouTubeURLPolicy::isYouTubeURL(shown.url) ? shown.url.trimmed() : youtubeHomeURL();
        if (!HostPolicy::isOpenableWebAddress(url)) {
            return true;
        }
        host().log(QStringLiteral("user tapped Open in Safari — opening the requested video in a new tab"),
                   QLatin1String(kYouTubeLog));
        openInBrowser(url, YouTubeBrowser::safari);
        return true;
    }
    }
    return false;
}

} // namespace larkspin
