// Playing a chosen YouTube address: the browser's choice, a Chromium started
// in the background when the user allows it, the open without focus, its
// confirmation, and the play that follows.
#include "nowplaying/drivers/YouTubeDriver.h"

#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "core/Normalizer.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/PlayerStateFile.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "platform/linux/ProcessBrowserLauncher.h"
#include "settings/SettingsStore.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

#include <QSettings>

namespace larkspin {

namespace Policy = YouTubeActionPolicy;
using Kind = YouTubeCommand::Kind;

namespace {

// Both are in milliseconds. The second is how long a browser started in the background counts as
// still starting: openTask then skips its tab check and ensureChromeForPlay does not launch again.
constexpr qint64 kDuplicateTapMs = 2500;
constexpr qint64 kHiddenStartWindowMs = 15000;

bool matches(const std::optional<YouTubeTabState>& state, const std::optional<QString>& videoID)
{
    return YouTubeURLPolicy::youtubeStateMatchesExpectedVideo(state, videoID);
}

} // namespace

// Checks the address, records it as the latest request and then leaves the work to openTask. The
// refusals come before anything is recorded, so a rejected address reaches neither the history nor
// the resume state.
void YouTubeDriver::playURL(const QString& url)
{
    ++seekGeneration_;
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    const std::optional<QString> videoID = Normalizer::extractVideoID(trimmed);
    // An address without a video id is still accepted unless it is the bare home page.
    if (!videoID && YouTubeURLPolicy::isBareYouTubeHome(trimmed)) {
        logLine(QStringLiteral("play(url:) refused bare home page url=") + trimmed);
        return;
    }
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        logLine(QStringLiteral("play(url:) dropped (bridge not started) url=") + trimmed);
        setStatus(YouTubeModeStatus::notConnected);
        return;
    }
    followTabStates();
    // Under the automatic choice a connected Safari tab wins over a Chromium
    // whose extension is not connected.
    const YouTubeBrowserPreference preference = settings_.youtubeBrowserPreference();
    // Under automatic with Chrome as current browser, no Chrome connection and Safari connected,
    // all three alternatives are false and Safari is used. If the user chose Chrome outright, the
    // second one is true and Chrome stays, connected or not.
    const bool useChrome = currentBrowser() == YouTubeBrowser::chrome
        && (bridge->hasChromeConnection() || preference != YouTubeBrowserPreference::automatic
            || !bridge->hasSafariConnection());
    const qint64 now = host().clock().nowMs();
    // Same id, less than 2500 ms and still loading must all hold. After a tap at 10000, one at
    // 12499 is ignored and one at 12500 goes through. The stored time is not renewed by an ignored
    // tap, so tapping on does not stretch the window.
    if (videoID && *videoID == lastOpenRequestVideoID_ && now - lastOpenRequestAtMs_ < kDuplicateTapMs
        && transition_.loading) {
        logLine(QStringLiteral("play(url:) duplicate tap ignored video=") + *videoID);
        return;
    }
    lastOpenRequestVideoID_ = videoID.value_or(QString());
    lastOpenRequestAtMs_ = now;
    // This form goes to the bridge and to openTask, while the history and resume state get the
    // address as it was given.
    const QString commandURL = Policy::autoplayURL(trimmed).value_or(trimmed);
    bridge->noteIntendedVideoURL(commandURL);
    bridge->armCreditWake(QStringLiteral("user-open-url"));
    lastYouTubeURL_ = trimmed;
    Policy::record(history_, trimmed);
    persistResumeURL(trimmed);
    // Not forced: if a transition is already loading, it keeps its start time and only takes the
    // new video as its target.
    beginTrackTransition(QStringLiteral("open-url"), videoID);

    // The previous open is told to stop before its source is replaced, so the newest request is
    // the one that carries on.
    if (openStop_) {
        openStop_->request_stop();
    }
    // Shared ownership lets a running task keep its own source after openStop_ has moved on to a
    // newer one.
    auto stop = std::make_shared<std::stop_source>();
    openStop_ = stop;
    host().run([this, commandURL, videoID, useChrome, stop](std::stop_token alive) {
        return openTask(commandURL, videoID, useChrome, stop, std::move(alive));
    });
}

// Picks the browser, sends the open command, looks for proof that the video arrived and then
// starts playback. The parameters are taken by value because the coroutine outlives the call that
// made it, and references would dangle after the first wait.
QCoro::Task<void> YouTubeDriver::openTask(QString commandURL, std::optional<QString> videoID, bool useChrome,
                                          std::shared_ptr<std::stop_source> stop, std::stop_token alive)
{
    // A stop of alive is passed on to this open's own source, so the cancel token covers both
    // endings: a newer request and the end of the driver's task.
    std::stop_callback relay(alive, [stop] { stop->request_stop(); });
    const Run run{alive, stop->get_token()};
    const auto over = [&] { return run.gone() || run.cancelled() || !host().isSelected(); };
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        co_return;
    }
    bridge->preferBrowser(useChrome ? YouTubeBrowser::chrome : YouTubeBrowser::safari);
    bool extension = useChrome;
    if (useChrome) {
        const ChromeReadiness readiness = co_await ensureChromeForPlay(commandURL, videoID, run);
        // Where a blocked result calls for a message or an end to the transition,
        // ensureChromeForPlay has already seen to it.
        if (run.gone() || readiness == ChromeReadiness::blocked) {
            co_return;
        }
        if (readiness == ChromeReadiness::fallbackToSafari) {
            extension = false;
            // The link is fetched again after waits, because a pointer taken before one may no
            // longer be current.
            if ((bridge = link())) {
                bridge->preferBrowser(YouTubeBrowser::safari);
            }
        }
    }
    if (!extension) {
        // Safari's background tab has no counterpart on this system: without
        // a tab already open there is nothing to load the address into.
        const bool recentStart = hiddenTabStartedAtMs_
            && host().clock().nowMs() - *hiddenTabStartedAtMs_ < kHiddenStartWindowMs;
        // Only a check that answers "no tab" ends the open here. When the check is skipped,
        // because a start is recent, the background setting is off or there is no bridge, the load
        // is still tried.
        bool open = true;
        if (!recentStart && settings_.spotifyBackgroundLaunchEnabled() && (bridge = link())) {
            open = co_await bridge->hasAnyYouTubeTabOpen(2500);
            if (run.gone()) {
                co_return;
            }
        }
        if (!open) {
            logLine(QStringLiteral("youtube hidden tab start unavailable on this system url=") + commandURL);
            logLine(QStringLiteral("openURL in-place load failed; no-navigation policy - reporting not connected"));
            setStatus(YouTubeModeStatus::noTab);
            finishTrackTransition(false, QStringLiteral("no-tab"));
            clearTransientLoading(true);
            showNotConnected(false);
            co_return;
        }
    }

    setStatus(YouTubeModeStatus::ok);
    logLine(QStringLiteral("openURL via extension commandURL=") + commandURL);
    const YouTubeCommand open = YouTubeCommand::withText(Kind::openURLWithoutFocus, commandURL);
    const Ack first = co_await sendAwaitAckWithRetry(open, 8.5, 0.18, false, run);
    // On the Safari path a cancel alone does not return here, so the answer to a command already
    // sent is still applied. The over() checks below then end the task.
    if (run.gone() || (extension && run.cancelled())) {
        co_return;
    }
    applyAck(first);
    bool confirmed = first && first->ok && matches(first->state, videoID);
    // Stays empty when no second attempt is made, and unresponsive() counts an empty answer as
    // false.
    Ack second;
    if (!confirmed) {
        const bool changed = co_await refreshAfterControlAction(3.2, std::nullopt, run);
        if (over()) {
            co_return;
        }
        bridge = link();
        // Either sign is enough: the refresh reported a change, or the bridge's last state already
        // shows the expected video.
        confirmed = changed || (bridge && matches(bridge->lastState(), videoID));
        // Only the Safari path wakes the tab and sends the same command once more; on the Chrome
        // path a single unconfirmed attempt is final.
        if (!confirmed && !extension) {
            logLine(QStringLiteral("openURL retry: silent wake, then in-place load"));
            if (bridge) {
                bridge->wakeYouTubeTab(true);
                bridge->reconnectExtensionIfNeeded();
            }
            second = co_await sendAwaitAckWithRetry(open, 8.5, 0.18, false, run);
            if (over()) {
                co_return;
            }
            applyAck(second);
            confirmed = second && second->ok && matches(second->state, videoID);
            if (!confirmed) {
                const bool again = co_await refreshAfterControlAction(2.8, std::nullopt, run);
                if (over()) {
                    co_return;
                }
                bridge = link();
                confirmed = again || (bridge && matches(bridge->lastState(), videoID));
            }
        }
    } else if (over()) {
        co_return;
    }
    if (!confirmed) {
        logLine(QStringLiteral("openURL in-place load failed; no-navigation policy - reporting not connected"));
        setStatus(YouTubeModeStatus::noTab);
        const auto unresponsive = [](const Ack& ack) {
            return ack && ack->error && ack->error->contains(QLatin1String("tab-unresponsive"));
        };
        // The sleeping-tab hint needs the Safari path and a tab-unresponsive error in at least one
        // of the two answers; every other failure gets the general message.
        showNotConnected(!extension && (unresponsive(first) || unresponsive(second)));
        if ((bridge = link())) {
            bridge->reconnectExtensionIfNeeded();
        }
        co_return;
    }

    co_await transportAndConfirm(true, QStringLiteral("open-url-resume"), false, videoID, false, run);
    if (run.gone()) {
        co_return;
    }
    bridge = link();
    // Without a video id there is nothing to compare, so such an address ends after the transport
    // step. Otherwise another resume is tried if the wrong video is showing or playback cannot be
    // established.
    if (videoID && bridge && (!matches(bridge->lastState(), videoID) || !resolvedPlayingState(5000))) {
        co_await ensureResumedAfterNavigation(QStringLiteral("open-url"), run);
    }
}

// Decides whether this play can go through Chrome and waits for the extension if needed. Under the
// automatic preference a missing browser or extension leads back to Safari, whereas an explicit
// choice of Chrome ends in blocked with the loading state cleared.
QCoro::Task<YouTubeDriver::ChromeReadiness> YouTubeDriver::ensureChromeForPlay(QString commandURL,
                                                                              std::optional<QString> videoID,
                                                                              Run run)
{
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        co_return ChromeReadiness::blocked;
    }
    if (bridge->hasChromeConnection()) {
        co_return ChromeReadiness::ready;
    }
    const YouTubeBrowserPreference preference = settings_.youtubeBrowserPreference();
    const ChromeFacts facts = chromeFacts();
    const qint64 now = host().clock().nowMs();
    if (!facts.running) {
        if (!facts.launchTarget) {
            if (preference == YouTubeBrowserPreference::automatic) {
                co_return ChromeReadiness::fallbackToSafari;
            }
            finishTrackTransition(false, QStringLiteral("chrome-unavailable"));
            clearTransientLoading(true);
            host().showTransientStatus(StatusDisplay{QStringLiteral("Chrome isn't installed"),
                                                     QStringLiteral("Choose Safari in Settings, YouTube"),
                                                     std::nullopt, false});
            co_return ChromeReadiness::blocked;
        }
        // Only an explicit choice of Chrome may start the browser; under any other preference a
        // closed one is left closed.
        if (preference != YouTubeBrowserPreference::chrome) {
            logLine(QStringLiteral("chrome play: %1 not running under automatic; playing in Safari")
                        .arg(*facts.launchTarget));
            co_return ChromeReadiness::fallbackToSafari;
        }
        // A second play 5 s after a launch finds the start still under way and joins the wait
        // instead of launching again.
        const bool starting = hiddenTabStartedAtMs_ && now - *hiddenTabStartedAtMs_ < kHiddenStartWindowMs;
        if (!starting) {
            if (!settings_.spotifyBackgroundLaunchEnabled()) {
                logLine(QStringLiteral("chrome play: browser not running and background start is off"));
                finishTrackTransition(false, QStringLiteral("chrome-not-running"));
                clearTransientLoading(true);
                host().showTransientStatus(StatusDisplay{facts.browserName + QStringLiteral(" isn't open"),
                                                         QStringLiteral("Open %1, then play again").arg(facts.browserName),
                                                         std::nullopt, false});
                co_return ChromeReadiness::blocked;
            }
            hiddenTabStartedAtMs_ = now;
            logLine(QStringLiteral("chrome play: starting %1 in the background").arg(*facts.launchTarget));
            showControlMessage(QStringLiteral("Starting YouTube\u2026"));
            launchInBackground(*facts.launchTarget, commandURL);
        }
    } else {
        logLine(QStringLiteral("chrome play: browser running, waiting for the extension to connect"));
    }

    // The wait fits what is known: 12 s for a browser that was not running, 6 s for a running one
    // whose extension has been seen before, and 1.5 s for a running one whose extension has not.
    // The facts are not read again, so a browser launched above still gets the 12 s.
    const double limit = !facts.running ? 12.0 : (facts.seen ? 6.0 : 1.5);
    if (hooks_.registerChromeHost) {
        hooks_.registerChromeHost();
    }
    // One deadline serves both loops below, so time spent on connecting is taken from the wait for
    // the video. A limit of 1.5 gives 1500 ms.
    const qint64 deadline = host().clock().nowMs() + static_cast<qint64>(limit * 1000);
    const auto connected = [this] {
        YouTubeBridgeLink* b = link();
        return b && b->hasChromeConnection();
    };
    while (!connected() && host().clock().nowMs() < deadline && !run.cancelled()) {
        // Sleeping on the cancel token lets a newer request cut the pause short.
        co_await host().clock().sleep(Clock::Duration(300), run.cancel);
        if (run.gone()) {
            co_return ChromeReadiness::blocked;
        }
    }
    // The selection may have changed during the wait, so it is checked before the browser
    // preference is touched.
    if (run.cancelled() || !host().isSelected()) {
        co_return ChromeReadiness::blocked;
    }
    if (connected()) {
        link()->preferBrowser(YouTubeBrowser::chrome);
        const std::optional<QString> expected =
            videoID ? std::optional(videoID->trimmed().toLower()) : std::nullopt;
        // A browser started just now opens the address itself: wait for its
        // tab to show the video, within the same deadline.
        while (!facts.running && expected && !expected->isEmpty() && host().clock().nowMs() < deadline
               && !run.cancelled()) {
            YouTubeBridgeLink* b = link();
            const std::optional<YouTubeTabState> s = b ? b->lastState() : std::nullopt;
            if (s && YouTubeURLPolicy::stateVideoID(*s, s->url).trimmed().toLower() == *expected) {
                break;
            }
            co_await host().clock().sleep(Clock::Duration(300), run.cancel);
            if (run.gone()) {
                co_return ChromeReadiness::blocked;
            }
        }
        logLine(QStringLiteral("chrome play: extension connected"));
        // Also reached when the deadline passes before the video shows up; openTask sends the
        // address in either case.
        co_return ChromeReadiness::ready;
    }
    logLine(QStringLiteral("chrome play: extension did not connect within %1s").arg(limit, 0, 'f', 1));
    if (preference != YouTubeBrowserPreference::automatic) {
        setStatus(YouTubeModeStatus::notConnected);
        finishTrackTransition(false, QStringLiteral("chrome-extension-missing"));
        clearTransientLoading(true);
        co_return ChromeReadiness::blocked;
    }
    // This entry is kept in the settings, so removing it affects later plays too, even after a
    // restart, until it is written again.
    QSettings defaults;
    defaults.remove(QLatin1String(YouTubeBrowserRouter::kLastSeenAtKey));
    logLine(QStringLiteral("chrome play: automatic goes back to Safari until the extension connects again"));
    co_return ChromeReadiness::fallbackToSafari;
}

// Gathers what is known about the Chromium browser and its extension. A hook, when set, replaces
// the whole answer, and askRunning then has no effect.
YouTubeDriver::ChromeFacts YouTubeDriver::chromeFacts(bool askRunning) const
{
    if (hooks_.chromeFacts) {
        return hooks_.chromeFacts();
    }
    QSettings defaults;
    YouTubeBridgeLink* bridge = link();
    const std::optional<QString> extensionBrowser =
        YouTubeBrowserRouter::extensionBrowserBundleID(bridge ? bridge->chromeBrowser() : std::nullopt, defaults);
    const SystemBrowsers& system = systemBrowsers();
    ChromeFacts facts;
    facts.launchTarget =
        YouTubeBrowserPolicy::chromiumLaunchTarget(system.defaultBrowser, system.installedChromium, extensionBrowser);
    // The browser that holds the extension gives the name, even if the launch target is a
    // different one.
    facts.browserName = YouTubeBrowserPolicy::displayName(extensionBrowser ? extensionBrowser : facts.launchTarget);
    // The order of the operands matters: with askRunning false the process lookup is not made at
    // all.
    facts.running = askRunning && YouTubeBrowserRouter::isExtensionBrowserRunning(extensionBrowser);
    // The clock counts in milliseconds and this check takes seconds, so 1500 is passed as 1.5.
    facts.seen = YouTubeBrowserRouter::chromeExtensionSeen(defaults, static_cast<double>(host().clock().nowMs()) / 1000.0);
    return facts;
}

QCoro::Task<void> YouTubeDriver::handOffFromMusic(std::optional<PlayerState> cache, std::stop_token alive)
{
    // The position is read before Music is paused, and it becomes the start point in YouTube. The
    // pause happens even if the checks below then decide against continuing.
    const std::optional<MusicNowPlaying> music = co_await hooks_.musicNowPlaying(2.0);
    if (alive.stop_requested()) {
        co_return;
    }
    if (hooks_.pauseMusicIfPlaying) {
        co_await hooks_.pauseMusicIfPlaying();
        if (alive.stop_requested()) {
            co_return;
        }
    }
    if (!cache || !music || !YouTubeURLPolicy::shouldAutoContinueToYouTube(*music, *cache)) {
        co_return;
    }
    // The start is capped at the cached duration: with a duration of 200, a position of 95 stays
    // 95 and one of 240 becomes 200.
    const QString url = YouTubeURLPolicy::youtubeURLWithStartStatic(cache->url, std::min(cache->duration, music->position));
    YouTubeController* youtube = controller();
    if (url.isEmpty() || !youtube) {
        co_return;
    }
    YouTubeBridgeLink& bridge = youtube->bridge();
    // A bridge that is not ready is asked to reconnect before the command goes out, and the state
    // request follows the command.
    if (!bridge.status().ready) {
        bridge.reconnectExtensionIfNeeded();
    }
    youtube->send(YouTubeCommand::withText(YouTubeCommand::Kind::openURL, url));
    bridge.requestState();
}

const YouTubeDriver::SystemBrowsers& YouTubeDriver::systemBrowsers() const
{
    const qint64 now = host().clock().nowMs();
    // The list is read again when there is none, when it has reached its age limit, or when the
    // clock has gone backwards. Without the last test a clock set back would keep an old list for
    // too long.
    if (!systemBrowsers_ || now - systemBrowsersReadAtMs_ >= systemBrowsersKeptFor.count()
        || now < systemBrowsersReadAtMs_) {
        systemBrowsers_ = hooks_.systemBrowsers
                              ? hooks_.systemBrowsers()
                              : SystemBrowsers{YouTubeBrowserRouter::installedChromium(),
                                               YouTubeBrowserRouter::systemDefaultBrowserBundleID()};
        systemBrowsersReadAtMs_ = now;
    }
    return *systemBrowsers_;
}

void YouTubeDriver::launchInBackground(const QString& bundleID, const QString& url)
{
    if (hooks_.launchInBackground) {
        hooks_.launchInBackground(bundleID, url);
        return;
    }
    // On this system the browser is started by its program with the
    // address; it opens the tab itself.
    ProcessBrowserLauncher launcher;
    const auto command = YouTubeBrowserRouter::browserCommand(
        bundleID, url, [&launcher](const QString& name) { return launcher.findProgram(name); });
    // A failed start is only logged. ensureChromeForPlay still waits out its deadline and then
    // reports or falls back as it does for a missing extension.
    if (!command || !launcher.start(command->program, command->arguments)) {
        logLine(QStringLiteral("chrome play: %1 could not be started").arg(bundleID));
    }
}

void YouTubeDriver::persistResumeURL(const QString& url)
{
    // The autoplay parameter is removed before storing, and addresses outside YouTube or the bare
    // home page leave the cache and its file as they were.
    const QString clean = YouTubeURLPolicy::stripAutoplayParam(url.trimmed());
    if (!YouTubeURLPolicy::isYouTubeURL(clean) || YouTubeURLPolicy::isBareYouTubeHome(clean)) {
        return;
    }
    // Starts from the existing cache so that its other fields survive; only the two address fields
    // and the time change. A first entry is marked idle.
    PlayerState state = cache_.value_or(PlayerState{});
    if (!cache_) {
        state.state = QStringLiteral("idle");
    }
    state.url = clean;
    state.ytTabURL = clean;
    state.updated = host().clock().nowMs();
    // The cache in memory is updated even if encoding yields nothing; in that case only the file
    // write is skipped.
    cache_ = state;
    if (const std::optional<QByteArray> bytes = PlayerStateFile::encode(state)) {
        host().writeStateFile(QLatin1String(cacheFileName), *bytes);
    }
}

} // namespace larkspin
