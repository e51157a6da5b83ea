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
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

#include <QSettings>

#ifndef LARKSPIN_YOUTUBE_HOME_URL
#define LARKSPIN_YOUTUBE_HOME_URL "https://www.youtube.com/"
#endif
#ifndef LARKSPIN_YOUTUBE_SITE_DOMAIN
#define LARKSPIN_YOUTUBE_SITE_DOMAIN "youtube.com"
#endif

namespace larkspin {

namespace Policy = YouTubeActionPolicy;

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
    life_.request_stop();
    QObject::disconnect(following_);
    QObject::disconnect(resetFollowing_);
    QObject::disconnect(tabClosedFollowing_);
    if (artworkStop_) {
        artworkStop_->request_stop();
    }
    if (heartbeatStop_) {
        heartbeatStop_->request_stop();
    }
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

void YouTubeDriver::seek(double seconds)
{
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        host().log(QStringLiteral("seek dropped (bridge not started)"), QLatin1String(kYouTubeLog));
        return;
    }
    // A later seek, command, address or switch makes this one's check moot.
    const quint64 generation = ++seekGeneration_;
    const std::optional<YouTubeTabState> last = bridge->lastState();
    const bool wasPlaying = host().displayState().state == QLatin1String("playing");
    host().run([this, seconds, generation, start = host().clock().nowMs(), wasPlaying, video = lastVideoID_,
                uuid = last ? last->uuid : std::nullopt](std::stop_token alive) {
        return seekTask(seconds, generation, start, wasPlaying, video, uuid, std::move(alive));
    });
}

std::optional<StatusDisplay> YouTubeDriver::deadButtonFeedback() const
{
    if (status_ == YouTubeModeStatus::noTab && !chromeYouTubeStatus()) {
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
        return [this, state = *state] {
            cache_ = state;
            // The last video before the quit is where a step back starts.
            if (!blank(state.url)) {
                lastYouTubeURL_ = state.url;
                Policy::record(history_, state.url);
            }
        };
    });
}

void YouTubeDriver::leave(PlaybackSource)
{
    ++seekGeneration_;
    if (const std::shared_ptr<std::stop_source> stop = std::exchange(heartbeatStop_, nullptr)) {
        stop->request_stop();
    }
    transition_.loading = false;
    transition_.softTimedOut = false;
    transition_.target.reset();
    transition_.reason.clear();
    // The tab would play on behind the newly chosen source.
    if (host().displayState().state == QLatin1String("playing")) {
        if (YouTubeBridgeLink* bridge = link()) {
            bridge->sendCommand(YouTubeBridgeCommandName::pause, std::nullopt);
            bridge->requestState();
        }
    }
}

void YouTubeDriver::enter(PlaybackSource from)
{
    ++seekGeneration_;
    if (from == PlaybackSource::music && hooks_.musicNowPlaying) {
        host().run([this, cache = cache_](std::stop_token alive) { return handOffFromMusic(cache, std::move(alive)); });
    }
    if (cache_ && YouTubeURLPolicy::isYouTubeURL(cache_->url)) {
        lastYouTubeURL_ = cache_->url;
        lastNonAdState_ = cache_;
        Policy::record(history_, cache_->url);
    } else {
        lastNonAdState_.reset();
    }
    actionLockUntilMs_.clear();
    ordering_ = {};
    lastStaleDropLogAtMs_ = 0;
    ignoreHeartbeatUntilMs_ = 0;
    transition_ = {};
    setAdPlaying(false);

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

    followTabStates();
    startHeartbeat();
    if (YouTubeBridgeLink* bridge = link()) {
        bridge->reconnectExtensionIfNeeded();
        host().run([this, from](std::stop_token alive) { return tabCheckOnEntry(from, std::move(alive)); });
        bridge->requestState();
    }
}

RepeatModeState YouTubeDriver::repeatModeOnEntry() const
{
    YouTubeBridgeLink* bridge = link();
    const std::optional<YouTubeTabState> last = bridge ? bridge->lastState() : std::nullopt;
    if (last && last->repeatMode) {
        return YouTubeStatePolicy::normalizedRepeatMode(last->repeatMode);
    }
    return lastRepeatMode_;
}

void YouTubeDriver::launched()
{
    followTabStates();
    followNotifications();
    if (host().isSelected()) {
        startHeartbeat();
    }
}

void YouTubeDriver::startHeartbeat()
{
    // Only while YouTube is the source: another source's idle panel wakes
    // for nothing of YouTube's.
    if (heartbeatStop_) {
        return;
    }
    auto stop = std::make_shared<std::stop_source>();
    heartbeatStop_ = stop;
    host().run([this, stop](std::stop_token alive) { return heartbeatLoop(std::move(alive), stop); });
}

void YouTubeDriver::artworkSourceChanged()
{
    lastSignature_.reset();
    lastArtworkAttemptKey_.reset();
    lastArtworkAttemptAtMs_ = 0;
    if (settings_.artworkSource() == ArtworkSource::apple) {
        lastArtworkKey_.reset();
        lastArtworkResolvedIdentity_.reset();
    }
}

bool YouTubeDriver::isOnBattery() const
{
    return hooks_.powerStatus != nullptr && hooks_.powerStatus->isOnBattery();
}

std::optional<StatusDisplay> YouTubeDriver::statusLines() const
{
    return StatusLinesPolicy::youtubeLines(controlMessage_, chromeYouTubeStatus(), status_, isOnBattery(),
                                           QStringLiteral(LARKSPIN_YOUTUBE_SITE_DOMAIN));
}

bool YouTubeDriver::forcesAppTitle(qint64 nowMs) const
{
    YouTubeBridgeLink* bridge = link();
    const std::optional<YouTubeTabState> last = bridge ? bridge->lastState() : std::nullopt;
    std::optional<StatusLinesPolicy::TabSighting> sighting;
    if (last) {
        sighting = StatusLinesPolicy::TabSighting{last->url.trimmed(), last->updatedAtMs};
    }
    return StatusLinesPolicy::forceLarkspinTitle(source(), status_, sighting, nowMs);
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
