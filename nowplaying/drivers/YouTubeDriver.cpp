/*
 * Joins the parts of the YouTube source and gives the host one driver to talk to. Button actions
 * and seeks go to the slot, addresses to the launch, and polls and tab reports to the resolver,
 * while the connection gives them shared access to host, display and bridge. Entering clears what
 * the source before left on the display and starts the heartbeat; leaving stops it and pauses a
 * playing tab. Both advance one switch counter, by which a late hand-off can tell that it is out
 * of date. Delayed work runs as host tasks that look at their stop token after each wait.
 */
#include "nowplaying/drivers/YouTubeDriver.h"

#include "core/AppNotifications.h"
#include "core/HostPolicy.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/LyricsContextPolicy.h"
#include "nowplaying/PlayerStateFile.h"
#include "nowplaying/StatusLinesPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "platform/PowerStatus.h"
#include "settings/SettingsStore.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"
#include "sources/youtube/YouTubeCommand.h"

#ifndef LARKSPIN_YOUTUBE_HOME_URL
// A build may set its own value, which must be a string literal because QStringLiteral takes it at
// compile time. The site domain below is set separately and appears in the status lines, so the
// two should be changed together.
#define LARKSPIN_YOUTUBE_HOME_URL "https://www.youtube.com/"
#endif
#ifndef LARKSPIN_YOUTUBE_SITE_DOMAIN
#define LARKSPIN_YOUTUBE_SITE_DOMAIN "youtube.com"
#endif

namespace larkspin {

using namespace YouTubeDriverDetail;

namespace {

QString youtubeHomeURL()
{
    return QStringLiteral(LARKSPIN_YOUTUBE_HOME_URL);
}

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// The hooks are taken apart field by field, each used once. The two callbacks given to the display
// reach the resolver and the confirmer, which are listed after it, so they must not be called
// before construction is done.
YouTubeDriver::YouTubeDriver(SettingsStore& settings, Hooks hooks)
    : settings_(settings)
    , tabState_(std::move(hooks.tabState))
    , powerStatus_(hooks.powerStatus)
    , notifications_(hooks.notifications)
    , connection_([this]() -> DriverHost& { return host(); }, [this]() -> DriverDisplay& { return display(); },
                  std::move(hooks.controller), hooks.safariOnSystem)
    , display_(connection_, {[this] { askAgainAfterSoftTimeout(); }, [this] { nudgeSettledOpen(); }})
    , repeat_(connection_)
    , resolver_(connection_, settings, display_, repeat_, std::move(hooks.artwork))
    , confirmer_(connection_, resolver_, display_, std::move(hooks.remoteCommand))
    , launch_(connection_, settings, confirmer_, resolver_, display_, std::move(hooks.browsers))
    , slot_(connection_, confirmer_, resolver_, display_, launch_)
    , handOff_(connection_, std::move(hooks.music))
{
}

YouTubeDriver::~YouTubeDriver()
{
    // The stop comes first, so a poll still holding this token can see that the driver is going.
    // The connections have to be cut by hand: their context objects are the hub and the settings,
    // not the driver, so Qt would keep calling lambdas that hold a dead pointer.
    life_.request_stop();
    QObject::disconnect(resetFollowing_);
    QObject::disconnect(tabClosedFollowing_);
    QObject::disconnect(setupFollowing_);
    QObject::disconnect(choiceFollowing_);
}

QCoro::Task<void> YouTubeDriver::poll()
{
    co_await resolver_.pollState(life_.get_token());
}

PollIntervalPolicy::PollRow YouTubeDriver::pollRow() const
{
    // Playing, paused and other states share one interval; only playing with lyrics polls more
    // often, at 1.0 instead of 2.5.
    return {.playing = 2.5, .paused = 2.5, .otherwise = 2.5, .playingWithLyrics = 1.0};
}

void YouTubeDriver::handle(PlayerAction action)
{
    slot_.handle(action);
}

void YouTubeDriver::playURL(const QString& url)
{
    slot_.supersedeSeek();
    launch_.play(url);
}

void YouTubeDriver::seek(double seconds)
{
    slot_.seek(seconds);
}

void YouTubeDriver::requestRepeatMode(RepeatModeState target)
{
    if (!host().isSelected()) {
        return;
    }
    // The confirmer is handed in as two calls: the repeat control that the
    // resolver feeds never names the confirmer, which feeds the resolver.
    YouTubeRepeatControl::Sender sender{
        [this](YouTubeCommand command, double timeout, double retryDelay, bool retry, Run run) {
            return confirmer_.sendAwaitAckWithRetry(std::move(command), timeout, retryDelay, retry, std::move(run));
        },
        [this](const Ack& ack) { confirmer_.applyAck(ack); }};
    // Both parts of Run get the host task's token, since this change does not pass through the
    // command slot and has no stop of its own.
    host().run([this, target, sender = std::move(sender)](std::stop_token alive) {
        return repeat_.change(target, Run{alive, alive}, sender);
    });
}

std::optional<StatusDisplay> YouTubeDriver::deadButtonFeedback() const
{
    if (connection_.status() == YouTubeModeStatus::noTab && !launch_.chromeStatus()) {
        return StatusDisplay{QStringLiteral("YouTube isn't connected"),
                             QStringLiteral("Open YouTube and play to continue"),
                             StatusDisplay::OpenAction::openYouTube, false};
    }
    return std::nullopt;
}

void YouTubeDriver::loadStateFiles()
{
    // Decoding touches no driver state; only the returned function changes the resolver. Bytes
    // that do not decode give an empty function, and the cache stays as it was.
    host().loadStateFile(QLatin1String(cacheFileName), [this](const QByteArray& bytes) -> std::function<void()> {
        std::optional<PlayerState> state = PlayerStateFile::decode(bytes);
        if (!state) {
            return {};
        }
        return [this, state = *state] { resolver_.cacheLoaded(state); };
    });
}

// ---------------------------------------------------------------- the source's life

void YouTubeDriver::leave(PlaybackSource)
{
    ++switches_;
    slot_.supersedeSeek();
    resolver_.stopHeartbeat();
    display_.dropLoading();
    // The tab would play on behind the newly chosen source.
    if (host().displayState().state == QLatin1String("playing")) {
        if (YouTubeBridgeLink* bridge = connection_.link()) {
            // Sent straight to the bridge, past the slot and the confirmer, so leaving does not
            // wait for an acknowledgement.
            bridge->sendCommand(YouTubeBridgeCommandName::pause, std::nullopt);
            bridge->requestState();
        }
    }
}

void YouTubeDriver::enter(PlaybackSource from)
{
    slot_.supersedeSeek();
    // The number marks this entry. If it is 4 here, leaving makes the counter 5, and a hand-off
    // that still holds 4 fails its comparison, even if the user has come back by then and the
    // counter is 6.
    const int entry = ++switches_;
    if (from == PlaybackSource::music && handOff_.available()) {
        // The cache is copied into the task, so the hand-off keeps the context of this moment
        // whatever the resolver takes in afterwards.
        host().run([this, cache = resolver_.cache(), entry](std::stop_token alive) {
            // A hand-off that ends after a move to another source opens nothing.
            return handOff_.continueFrom(cache, [this, alive, entry] {
                return !alive.stop_requested() && switches_ == entry;
            });
        });
    }
    resolver_.entered();
    slot_.entered();
    display_.reset();
    display_.setAdPlaying(false);

    const std::optional<PlayerState>& cache = resolver_.cache();
    // This starts from a copy of what is shown and empties fields one by one. A field not named
    // here carries over from the source before, so a new one that belongs to a track has to be
    // cleared here too.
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
    // An address or a path is enough to take both from the cache, so a path alone also empties the
    // old address. With neither, the path carries the host's clear marker instead of an empty
    // text.
    if (cache && (!blank(cache->artURL) || !blank(cache->artPath))) {
        state.artURL = cache->artURL;
        state.artPath = cache->artPath;
    } else {
        state.artPath = QLatin1String(DriverHost::artworkClearMarker);
        state.artURL.clear();
    }
    // The emptied state goes out before tab states are followed; the other way round it could wipe
    // a report that had just arrived.
    display().show(state);

    resolver_.followTabStates();
    resolver_.startHeartbeat();
    if (YouTubeBridgeLink* bridge = connection_.link()) {
        bridge->reconnectExtensionIfNeeded();
        host().run([this, from](std::stop_token alive) { return slot_.checkTabOnEntry(from, std::move(alive)); });
        bridge->requestState();
    }
}

void YouTubeDriver::launched()
{
    resolver_.followTabStates();
    // Safe to reach more than once, as are the connections below: each group is guarded by its
    // first handle, since a second connect would run the same handler twice per signal.
    followNotifications();
    // The connect lines wait for the user's first choice (statusLines).
    if (!setupFollowing_) {
        setupFollowing_ = QObject::connect(&settings_, &SettingsStore::setupCompletedChanged, &settings_,
                                           [this] { host().statusInputsChanged(); });
        choiceFollowing_ = QObject::connect(&settings_, &SettingsStore::sourceMRUChanged, &settings_,
                                            [this] { host().statusInputsChanged(); });
    }
    // With YouTube already selected at launch the heartbeat starts here; otherwise it starts on
    // entering.
    if (host().isSelected()) {
        resolver_.startHeartbeat();
    }
}

void YouTubeDriver::followNotifications()
{
    AppNotifications* hub = notifications_;
    if (!hub || resetFollowing_) {
        return;
    }
    resetFollowing_ = QObject::connect(hub, &AppNotifications::resetYouTubeIntegration, hub, [this] { handleReset(); });
    tabClosedFollowing_ =
        QObject::connect(hub, &AppNotifications::chromeTabClosed, hub, [this] { resolver_.tabClosed(); });
}

// The launch and the slot are let go before the display and the resolver are cleared, since work
// still under way could otherwise write into state just emptied. The switch counter stays as it
// is, so a reset does not make a running hand-off out of date.
void YouTubeDriver::handleReset()
{
    connection_.log(QStringLiteral("reset integration (clearing cached state)"));
    launch_.cancel();
    slot_.reset();
    display_.reset();
    display_.setAdPlaying(false);
    resolver_.reset();
}

void YouTubeDriver::askAgainAfterSoftTimeout()
{
    // The coroutine reads the driver pointer from the lambda after its waits, so the lambda has to
    // live until the task ends. Without a bridge the request is skipped, but the wait and the poll
    // still take place.
    host().run([this](std::stop_token alive) -> QCoro::Task<void> {
        if (!host().isSelected()) {
            co_return;
        }
        if (YouTubeBridgeLink* bridge = connection_.link()) {
            bridge->requestState();
        }
        // The pause gives the tab time to answer the request, so that the poll can work with a
        // newer report.
        co_await host().clock().sleep(Clock::Duration(600), alive);
        if (alive.stop_requested()) {
            co_return;
        }
        co_await resolver_.pollState(alive);
    });
}

void YouTubeDriver::nudgeSettledOpen()
{
    host().run([this](std::stop_token alive) -> QCoro::Task<void> {
        co_await host().clock().sleep(Clock::Duration(250), alive);
        // Looked at after the wait, because the tab may have begun to play by itself or the user
        // may have moved on. The upcoming state is used because it holds what the display is about
        // to show, which the host may not have yet.
        if (alive.stop_requested() || !host().isSelected()
            || display().upcoming().state == QLatin1String("playing")) {
            co_return;
        }
        connection_.log(QStringLiteral("post-transition play nudge (load settled paused)"));
        // The timeout is 2.0 and the retry is switched off, so the delay of 0.18 has no retry to
        // space out. The acknowledgement is dropped here, unlike in the repeat control, which
        // passes its own to the confirmer.
        co_await confirmer_.sendAwaitAckWithRetry(YouTubeCommand::of(YouTubeCommand::Kind::playWithoutFocus), 2.0, 0.18,
                                                  false, Run{alive, alive});
    });
}

// ---------------------------------------------------------------- status and lyrics

bool YouTubeDriver::isOnBattery() const
{
    // Without a power source to ask, the machine counts as not on battery.
    return powerStatus_ != nullptr && powerStatus_->isOnBattery();
}

std::optional<StatusDisplay> YouTubeDriver::statusLines() const
{
    const std::optional<QString>& message = display_.controlMessage();
    // A control message of blanks alone counts as none when deciding whether the lines wait, and a
    // remembered YouTube address counts as use.
    const StatusLinesPolicy::YouTubeUse use{.setupCompleted = settings_.setupCompleted(),
                                            .sourceEverChosen = !settings_.sourceMRU().isEmpty(),
                                            .youtubeUsed = !resolver_.lastYouTubeURL().isEmpty(),
                                            .hasControlMessage = message && !message->trimmed().isEmpty()};
    if (StatusLinesPolicy::connectLinesWait(use, connection_.status())) {
        return std::nullopt;
    }
    return StatusLinesPolicy::youtubeLines(display_.controlMessage(), launch_.chromeStatus(), connection_.status(),
                                           isOnBattery(), QStringLiteral(LARKSPIN_YOUTUBE_SITE_DOMAIN));
}

bool YouTubeDriver::forcesAppTitle(qint64 nowMs) const
{
    const std::optional<YouTubeTabState> last = connection_.lastTabState();
    std::optional<StatusLinesPolicy::TabSighting> sighting;
    // With no tab state the sighting stays empty, and the policy decides from the source and the
    // status. The report's own time goes along, so that its age can be judged against the caller's
    // clock value.
    if (last) {
        sighting = StatusLinesPolicy::TabSighting{last->url.trimmed(), last->updatedAtMs};
    }
    return StatusLinesPolicy::forceLarkspinTitle(source(), connection_.status(), sighting, nowMs);
}

std::optional<LyricsTrackContext> YouTubeDriver::lyricsContext(const PlayerState& shown, qint64 nowMs) const
{
    // The tab comes from the hook given at construction, not from the connection; without a hook
    // the policy gets the shown state alone.
    const std::optional<YouTubeTabState> tab = tabState_ ? tabState_() : std::nullopt;
    return LyricsContextPolicy::youtubeContext(shown, tab, nowMs, YouTubeURLPolicy::kMusicHost);
}

std::optional<QString> YouTubeDriver::playLogKey(const PlayerState& shown) const
{
    return YouTubeURLPolicy::playLogKey(shown);
}

// True means that the action was YouTube's, not that a page opened: an address that may not be
// opened ends with true as well. False leaves the action to others.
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
        const YouTubeBrowser browser = launch_.currentBrowser();
        connection_.log(browser == YouTubeBrowser::chrome
                            ? QStringLiteral("user tapped Open YouTube — opening a new Chrome tab")
                            : QStringLiteral("user tapped Open YouTube — opening a new Safari tab"));
        launch_.openInBrowser(url, browser);
        return true;
    }
    case StatusDisplay::OpenAction::showYouTubeTab: {
        // The video the user asked for, when that was recent, before the
        // address on show: a sleeping tab may still show the one before.
        const YouTubeController* controller = connection_.controller();
        const std::optional<QString> intended
            = controller ? controller->bridge().freshIntendedVideoURL() : std::nullopt;
        const PlayerState& shown = host().displayState();
        // The first match wins: the intended video, then the shown address if it is YouTube's,
        // then the home page. After a switch from another source the shown address is empty, so
        // without an intended video the home page opens.
        const QString url = intended                                   ? *intended
                            : YouTubeURLPolicy::isYouTubeURL(shown.url) ? shown.url.trimmed()
                                                                        : youtubeHomeURL();
        // The address may come from the bridge or the display, so it is checked after the choice,
        // whichever of the three was taken.
        if (!HostPolicy::isOpenableWebAddress(url)) {
            return true;
        }
        connection_.log(QStringLiteral("user tapped Open in Safari — opening the requested video in a new tab"));
        launch_.openInBrowser(url, YouTubeBrowser::safari);
        return true;
    }
    }
    return false;
}

} // namespace larkspin
