/*
 * Opens a YouTube address in a browser tab and sees to it that the video plays. play() screens the
 * address, chooses the browser and starts openTask(), which gets that browser ready, sends the
 * open command and checks acks and tab states before it asks for playback. A new open stops the
 * one before it through openStop_. The time of the last background start is shared by the
 * readiness step and the open step, so a browser that is still starting isn't started twice.
 * Browser facts and launches go through the hooks where these are set.
 */
#include "nowplaying/drivers/YouTubeBrowserLaunch.h"

#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "core/HostPolicy.h"
#include "core/Normalizer.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/drivers/YouTubeCommandConfirmer.h"
#include "nowplaying/drivers/YouTubeConnection.h"
#include "nowplaying/drivers/YouTubeTabStateResolver.h"
#include "nowplaying/drivers/YouTubeTransitionDisplay.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "platform/linux/ProcessBrowserLauncher.h"
#include "settings/SettingsStore.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

#include <QSettings>

namespace larkspin {

namespace Policy = YouTubeActionPolicy;
using Kind = YouTubeCommand::Kind;
using namespace YouTubeDriverDetail;

namespace {

constexpr qint64 kDuplicateTapMs = 2500;
// For this long after a background start the browser counts as still starting.
constexpr qint64 kHiddenStartWindowMs = 15000;

bool matches(const std::optional<YouTubeTabState>& state, const std::optional<QString>& videoID)
{
    return YouTubeURLPolicy::youtubeStateMatchesExpectedVideo(state, videoID);
}

} // namespace

YouTubeBrowserLaunch::YouTubeBrowserLaunch(YouTubeConnection& connection, SettingsStore& settings,
                                           YouTubeCommandConfirmer& confirmer, YouTubeTabStateResolver& resolver,
                                           YouTubeTransitionDisplay& display, Hooks hooks)
    : c_(connection)
    , settings_(settings)
    , confirmer_(confirmer)
    , resolver_(resolver)
    , display_(display)
    , hooks_(std::move(hooks))
{
}

YouTubeBrowserLaunch::~YouTubeBrowserLaunch()
{
    cancel();
}

void YouTubeBrowserLaunch::cancel()
{
    // The member is emptied before the stop is requested, because stop callbacks run inside
    // request_stop() and should find no open in progress.
    if (const std::shared_ptr<std::stop_source> stop = std::exchange(openStop_, nullptr)) {
        stop->request_stop();
    }
}

void YouTubeBrowserLaunch::play(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    const std::optional<QString> videoID = Normalizer::extractVideoID(trimmed);
    // The video is looked for first, so only an address without one can be refused as the bare
    // home page.
    if (!videoID && YouTubeURLPolicy::isBareYouTubeHome(trimmed)) {
        c_.log(QStringLiteral("play(url:) refused bare home page url=") + trimmed);
        return;
    }
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        c_.log(QStringLiteral("play(url:) dropped (bridge not started) url=") + trimmed);
        c_.setStatus(YouTubeModeStatus::notConnected);
        return;
    }
    resolver_.followTabStates();
    // Under the automatic choice a connected Safari tab wins over a Chromium
    // whose extension is not connected.
    const YouTubeBrowserPreference preference = settings_.youtubeBrowserPreference();
    // With Chrome current, the automatic choice and neither browser connected, this stays true and
    // ensureChromeForPlay() decides. An explicit choice keeps Chrome even when Safari is the one
    // connected.
    const bool useChrome = currentBrowser() == YouTubeBrowser::chrome
        && (bridge->hasChromeConnection() || preference != YouTubeBrowserPreference::automatic
            || !bridge->hasSafariConnection());
    const qint64 now = c_.clock().nowMs();
    // A repeat is ignored only while the first open is still loading, so a tap after a failure
    // tries again at once. With a first tap at 1000 ms, one at 3000 is dropped and one at 3600
    // goes through. An address without a video is never taken for a repeat.
    if (videoID && *videoID == lastOpenRequestVideoID_ && now - lastOpenRequestAtMs_ < kDuplicateTapMs
        && display_.isLoading()) {
        c_.log(QStringLiteral("play(url:) duplicate tap ignored video=") + *videoID);
        return;
    }
    lastOpenRequestVideoID_ = videoID.value_or(QString());
    lastOpenRequestAtMs_ = now;
    const QString commandURL = Policy::autoplayURL(trimmed).value_or(trimmed);
    bridge->noteIntendedVideoURL(commandURL);
    bridge->armCreditWake(QStringLiteral("user-open-url"));
    resolver_.rememberChosenURL(trimmed);
    display_.beginTrackTransition(QStringLiteral("open-url"), videoID);

    // The earlier open is stopped before the new task starts, so the two don't both drive the tab
    // and the display.
    if (openStop_) {
        openStop_->request_stop();
    }
    // Shared with the task, which still needs its own stop source after a later play() has
    // replaced the member.
    auto stop = std::make_shared<std::stop_source>();
    openStop_ = stop;
    c_.host().run([this, commandURL, videoID, useChrome, stop](std::stop_token alive) {
        return openTask(commandURL, videoID, useChrome, stop, std::move(alive));
    });
}

// Parameters are taken by value, so the coroutine owns them across its waits, long after play()
// has returned.
QCoro::Task<void> YouTubeBrowserLaunch::openTask(QString commandURL, std::optional<QString> videoID, bool useChrome,
                                                 std::shared_ptr<std::stop_source> stop, std::stop_token alive)
{
    // The end of the host's task also stops this run, so a wait that watches only run.cancel wakes
    // in both cases.
    std::stop_callback relay(alive, [stop] { stop->request_stop(); });
    const Run run{alive, stop->get_token()};
    const auto over = [&] { return run.gone() || run.cancelled() || !c_.host().isSelected(); };
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        co_return;
    }
    bridge->preferBrowser(useChrome ? YouTubeBrowser::chrome : YouTubeBrowser::safari);
    // True for the Chrome route, false for Safari. It decides below whether an open tab is looked
    // for and whether a failed open gets a second round.
    bool extension = useChrome;
    if (useChrome) {
        const ChromeReadiness readiness = co_await ensureChromeForPlay(commandURL, videoID, run);
        if (run.gone() || readiness == ChromeReadiness::blocked) {
            co_return;
        }
        if (readiness == ChromeReadiness::fallbackToSafari) {
            extension = false;
            // The link is asked for again after a wait, because the pointer fetched before it may
            // no longer be current.
            if ((bridge = c_.link())) {
                bridge->preferBrowser(YouTubeBrowser::safari);
            }
        }
    }
    if (!extension) {
        // Safari's background tab has no counterpart on this system: without
        // a tab already open there is nothing to load the address into.
        const bool recentStart =
            hiddenTabStartedAtMs_ && c_.clock().nowMs() - *hiddenTabStartedAtMs_ < kHiddenStartWindowMs;
        // Stays true without asking if a browser was started within the last 15 seconds or
        // background launch is off. The open command then finds out by itself.
        bool open = true;
        if (!recentStart && settings_.spotifyBackgroundLaunchEnabled() && (bridge = c_.link())) {
            open = co_await bridge->hasAnyYouTubeTabOpen(2500);
            if (run.gone()) {
                co_return;
            }
        }
        if (!open) {
            c_.log(QStringLiteral("youtube hidden tab start unavailable on this system url=") + commandURL);
            c_.log(QStringLiteral("openURL in-place load failed; no-navigation policy - reporting not connected"));
            // The loading display is ended before the missing connection is shown, so no spinner
            // stays behind.
            c_.setStatus(YouTubeModeStatus::noTab);
            display_.finishTrackTransition(false, QStringLiteral("no-tab"));
            display_.clearTransientLoading(true);
            display_.showNotConnected(false);
            co_return;
        }
    }

    c_.setStatus(YouTubeModeStatus::ok);
    c_.log(QStringLiteral("openURL via extension commandURL=") + commandURL);
    const YouTubeCommand open = YouTubeCommand::withText(Kind::openURLWithoutFocus, commandURL);
    const Ack first = co_await confirmer_.sendAwaitAckWithRetry(open, 8.5, 0.18, false, run);
    // A cancelled Safari run isn't ended here: its ack is still applied, and the next over() test
    // ends it.
    if (run.gone() || (extension && run.cancelled())) {
        co_return;
    }
    confirmer_.applyAck(first);
    // An ok isn't enough. The tab state that came with the ack must match the wanted video too, or
    // the open counts as unconfirmed.
    bool confirmed = first && first->ok && matches(first->state, videoID);
    Ack second;
    if (!confirmed) {
        // The tab may have loaded the video although the ack was late or missing, so either a
        // reported change or a matching last state confirms the open.
        const bool changed = co_await confirmer_.refreshAfterControlAction(3.2, std::nullopt, run);
        if (over()) {
            co_return;
        }
        bridge = c_.link();
        confirmed = changed || (bridge && matches(bridge->lastState(), videoID));
        // Only the Safari route gets a second round. The tab is woken and the extension
        // reconnected first, since a sleeping tab would miss the same command again.
        if (!confirmed && !extension) {
            c_.log(QStringLiteral("openURL retry: silent wake, then in-place load"));
            if (bridge) {
                bridge->wakeYouTubeTab(true);
                bridge->reconnectExtensionIfNeeded();
            }
            second = co_await confirmer_.sendAwaitAckWithRetry(open, 8.5, 0.18, false, run);
            if (over()) {
                co_return;
            }
            confirmer_.applyAck(second);
            confirmed = second && second->ok && matches(second->state, videoID);
            if (!confirmed) {
                const bool again = co_await confirmer_.refreshAfterControlAction(2.8, std::nullopt, run);
                if (over()) {
                    co_return;
                }
                bridge = c_.link();
                confirmed = again || (bridge && matches(bridge->lastState(), videoID));
            }
        }
    } else if (over()) {
        co_return;
    }
    if (!confirmed) {
        c_.log(QStringLiteral("openURL in-place load failed; no-navigation policy - reporting not connected"));
        c_.setStatus(YouTubeModeStatus::noTab);
        // The second ack is empty if no second round was sent, so each part is checked before its
        // text is read.
        const auto unresponsive = [](const Ack& ack) {
            return ack && ack->error && ack->error->contains(QLatin1String("tab-unresponsive"));
        };
        display_.showNotConnected(!extension && (unresponsive(first) || unresponsive(second)));
        if ((bridge = c_.link())) {
            bridge->reconnectExtensionIfNeeded();
        }
        co_return;
    }

    // A loaded page isn't yet a playing one, so playback is asked for separately and tied to the
    // expected video.
    co_await confirmer_.transportAndConfirm(true, QStringLiteral("open-url-resume"), false, videoID, false, run);
    if (run.gone()) {
        co_return;
    }
    bridge = c_.link();
    // A last look at the result: if the tab shows another video, or no playing state can be
    // resolved, playback is resumed once more. Without a video id there is nothing to compare, and
    // the step is skipped.
    if (videoID && bridge && (!matches(bridge->lastState(), videoID) || !c_.resolvedPlayingState(5000))) {
        co_await confirmer_.ensureResumedAfterNavigation(QStringLiteral("open-url"), run);
    }
}

// openTask() returns at once on blocked and shows nothing itself, so a path that ends here for a
// reason the user should know has to show it first. A fallback sends the same address on to
// Safari.
QCoro::Task<YouTubeBrowserLaunch::ChromeReadiness> YouTubeBrowserLaunch::ensureChromeForPlay(
    QString commandURL, std::optional<QString> videoID, Run run)
{
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        co_return ChromeReadiness::blocked;
    }
    if (bridge->hasChromeConnection()) {
        co_return ChromeReadiness::ready;
    }
    const YouTubeBrowserPreference preference = settings_.youtubeBrowserPreference();
    const ChromeFacts facts = chromeFacts();
    const qint64 now = c_.clock().nowMs();
    if (!facts.running) {
        if (!facts.launchTarget) {
            // Only the automatic choice may change browsers. An explicit one ends with a message
            // instead.
            if (preference == YouTubeBrowserPreference::automatic) {
                co_return ChromeReadiness::fallbackToSafari;
            }
            display_.finishTrackTransition(false, QStringLiteral("chrome-unavailable"));
            display_.clearTransientLoading(true);
            c_.host().showTransientStatus(
                StatusDisplay{QStringLiteral("Chrome isn't installed"),
                              c_.safariOnSystem() ? QStringLiteral("Choose Safari in Settings, YouTube")
                                                  : QStringLiteral("Install a Chromium browser to play YouTube"),
                              std::nullopt, false});
            co_return ChromeReadiness::blocked;
        }
        // Only an explicit choice of Chrome may start a browser that isn't running.
        if (preference != YouTubeBrowserPreference::chrome) {
            c_.log(QStringLiteral("chrome play: %1 not running under automatic; playing in Safari")
                       .arg(*facts.launchTarget));
            co_return ChromeReadiness::fallbackToSafari;
        }
        // A second play within 15 seconds of a start skips the launch and waits for the same
        // browser.
        const bool starting = hiddenTabStartedAtMs_ && now - *hiddenTabStartedAtMs_ < kHiddenStartWindowMs;
        if (!starting) {
            if (!settings_.spotifyBackgroundLaunchEnabled()) {
                c_.log(QStringLiteral("chrome play: browser not running and background start is off"));
                display_.finishTrackTransition(false, QStringLiteral("chrome-not-running"));
                display_.clearTransientLoading(true);
                c_.host().showTransientStatus(StatusDisplay{
                    facts.browserName + QStringLiteral(" isn't open"),
                    QStringLiteral("Open %1, then play again").arg(facts.browserName), std::nullopt, false});
                co_return ChromeReadiness::blocked;
            }
            hiddenTabStartedAtMs_ = now;
            c_.log(QStringLiteral("chrome play: starting %1 in the background").arg(*facts.launchTarget));
            display_.showControlMessage(QStringLiteral("Starting YouTube\u2026"));
            launchInBackground(*facts.launchTarget, commandURL);
        }
    } else {
        c_.log(QStringLiteral("chrome play: browser running, waiting for the extension to connect"));
    }

    // The facts were taken before the launch, so a browser started just now still counts as not
    // running and gets 12 seconds. A running one gets 6 if its extension has been seen, otherwise
    // 1.5, since it may not have the extension at all.
    const double limit = !facts.running ? 12.0 : (facts.seen ? 6.0 : 1.5);
    if (hooks_.registerChromeHost) {
        hooks_.registerChromeHost();
    }
    const qint64 deadline = c_.clock().nowMs() + static_cast<qint64>(limit * 1000);
    const auto connected = [this] {
        YouTubeBridgeLink* b = c_.link();
        return b && b->hasChromeConnection();
    };
    while (!connected() && c_.clock().nowMs() < deadline && !run.cancelled()) {
        co_await c_.clock().sleep(Clock::Duration(300), run.cancel);
        // Tested right after the sleep, because the loop condition goes back to the connection and
        // the clock.
        if (run.gone()) {
            co_return ChromeReadiness::blocked;
        }
    }
    // A newer play() or a change of source ends the wait without a message, so it can't overwrite
    // what is shown by now.
    if (run.cancelled() || !c_.host().isSelected()) {
        co_return ChromeReadiness::blocked;
    }
    if (connected()) {
        c_.link()->preferBrowser(YouTubeBrowser::chrome);
        // Both sides are trimmed and lowercased before they are compared.
        const std::optional<QString> expected = videoID ? std::optional(videoID->trimmed().toLower()) : std::nullopt;
        // A browser started just now opens the address itself: wait for its
        // tab to show the video, within the same deadline.
        while (!facts.running && expected && !expected->isEmpty() && c_.clock().nowMs() < deadline
               && !run.cancelled()) {
            YouTubeBridgeLink* b = c_.link();
            const std::optional<YouTubeTabState> s = b ? b->lastState() : std::nullopt;
            if (s && YouTubeURLPolicy::stateVideoID(*s, s->url).trimmed().toLower() == *expected) {
                break;
            }
            co_await c_.clock().sleep(Clock::Duration(300), run.cancel);
            if (run.gone()) {
                co_return ChromeReadiness::blocked;
            }
        }
        // Also reached when the time ran out before the tab showed the video. The extension is
        // connected by then, and openTask() sends the address itself.
        c_.log(QStringLiteral("chrome play: extension connected"));
        co_return ChromeReadiness::ready;
    }
    c_.log(QStringLiteral("chrome play: extension did not connect within %1s").arg(limit, 0, 'f', 1));
    if (preference != YouTubeBrowserPreference::automatic) {
        c_.setStatus(YouTubeModeStatus::notConnected);
        display_.finishTrackTransition(false, QStringLiteral("chrome-extension-missing"));
        display_.clearTransientLoading(true);
        co_return ChromeReadiness::blocked;
    }
    QSettings defaults;
    // Forgets the last sighting of the extension. chromeFacts() reads these same settings, so an
    // old entry would keep counting in Chrome's favour.
    defaults.remove(QLatin1String(YouTubeBrowserRouter::kLastSeenAtKey));
    c_.log(QStringLiteral("chrome play: automatic goes back to Safari until the extension connects again"));
    co_return ChromeReadiness::fallbackToSafari;
}

// With askRunning false the lookup of the running browser is skipped and running is false, which
// suits callers that need only the name and the sighting. A hook replaces all of it and isn't told
// the argument.
YouTubeBrowserLaunch::ChromeFacts YouTubeBrowserLaunch::chromeFacts(bool askRunning) const
{
    if (hooks_.chromeFacts) {
        return hooks_.chromeFacts();
    }
    QSettings defaults;
    YouTubeBridgeLink* bridge = c_.link();
    const std::optional<QString> extensionBrowser =
        YouTubeBrowserRouter::extensionBrowserBundleID(bridge ? bridge->chromeBrowser() : std::nullopt, defaults);
    const SystemBrowsers& system = systemBrowsers();
    ChromeFacts facts;
    facts.launchTarget =
        YouTubeBrowserPolicy::chromiumLaunchTarget(system.defaultBrowser, system.installedChromium, extensionBrowser);
    // The browser known to have the extension gives the name, and the launch target stands in if
    // none is known.
    facts.browserName = YouTubeBrowserPolicy::displayName(extensionBrowser ? extensionBrowser : facts.launchTarget);
    facts.running = askRunning && YouTubeBrowserRouter::isExtensionBrowserRunning(extensionBrowser);
    // The router takes seconds and the clock gives milliseconds: 1500 becomes 1.5.
    facts.seen = YouTubeBrowserRouter::chromeExtensionSeen(defaults, static_cast<double>(c_.clock().nowMs()) / 1000.0);
    return facts;
}

const YouTubeBrowserLaunch::SystemBrowsers& YouTubeBrowserLaunch::systemBrowsers() const
{
    const qint64 now = c_.clock().nowMs();
    // A clock set back makes the age negative, which would pass as fresh until the clock caught
    // up, so that case reads again too. The result is a reference into the cache, and a later read
    // overwrites it.
    if (!systemBrowsers_ || now - systemBrowsersReadAtMs_ >= systemBrowsersKeptFor.count()
        || now < systemBrowsersReadAtMs_) {
        systemBrowsers_ = hooks_.systemBrowsers ? hooks_.systemBrowsers()
                                                : SystemBrowsers{YouTubeBrowserRouter::installedChromium(),
                                                                 YouTubeBrowserRouter::systemDefaultBrowserBundleID()};
        systemBrowsersReadAtMs_ = now;
    }
    return *systemBrowsers_;
}

void YouTubeBrowserLaunch::launchInBackground(const QString& bundleID, const QString& url)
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
    // A failed start is only logged. The caller isn't told, so its wait runs to the deadline and
    // the missing connection is handled there.
    if (!command || !launcher.start(command->program, command->arguments)) {
        c_.log(QStringLiteral("chrome play: %1 could not be started").arg(bundleID));
    }
}

YouTubeBrowser YouTubeBrowserLaunch::currentBrowser() const
{
    if (hooks_.currentBrowser) {
        return hooks_.currentBrowser();
    }
    QSettings defaults;
    return YouTubeBrowserRouter::currentBrowser(settings_.youtubeBrowserPreference(), defaults,
                                                static_cast<double>(c_.clock().nowMs()) / 1000.0);
}

void YouTubeBrowserLaunch::openInBrowser(const QString& url, YouTubeBrowser browser)
{
    // Only a web address ever reaches a browser command line.
    if (!HostPolicy::isOpenableWebAddress(url)) {
        return;
    }
    // The address test above comes before the hook, so a replaced opener gets only addresses that
    // passed it.
    if (hooks_.openInBrowser) {
        hooks_.openInBrowser(url, browser);
        return;
    }
    QSettings defaults;
    ProcessBrowserLauncher desktop;
    YouTubeBrowserRouter::openInFront(url, browser, defaults, std::nullopt, desktop);
}

std::optional<StatusDisplay> YouTubeBrowserLaunch::chromeStatus() const
{
    if (!c_.chromiumStandsIn()) {
        // Where no Chromium stands in, the remaining arguments carry no facts, and collecting them
        // is avoided.
        return YouTubeStatePolicy::chromeYouTubeStatus(c_.status(), false, false, QString());
    }
    YouTubeBridgeLink* bridge = c_.link();
    const ChromeFacts facts = chromeFacts(false);
    // A live connection or a remembered sighting counts alike, so a browser that is closed for now
    // isn't treated as lacking the extension.
    return YouTubeStatePolicy::chromeYouTubeStatus(
        c_.status(), true, (bridge && bridge->hasChromeConnection()) || facts.seen, facts.browserName);
}

} // namespace larkspin
