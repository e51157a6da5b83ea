/*
 * Turns the Spotify controller's readings into the player state on display, and the user's actions
 * into controller calls. A poll refreshes the controller, builds a state from its latest reading
 * and publishes it when the signature or the pending flag shows a change. Commands that reach the
 * app show their expected result first and then schedule polls, so the app's own report replaces
 * the guess. Entering and leaving the source both drop the last signature, so the next poll has
 * nothing to compare with. A controller read may end late, so the code behind it tests a stop
 * token before it uses the driver.
 */
#include "nowplaying/drivers/SpotifyDriver.h"

#include "core/Track.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/LyricsContextPolicy.h"
#include "nowplaying/SpotifyFlagStore.h"
#include "nowplaying/StatusLinesPolicy.h"
#include "settings/SettingsStore.h"
#include "shortcuts/HotKeyAction.h"
#include "shortcuts/HotKeyBinding.h"
#include "shortcuts/KeyNamePolicy.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/spotify/SpotifyAppPolicy.h"
#include "sources/spotify/SpotifyQueueStore.h"

#include <QStringList>

#include <cmath>
#include <coroutine>
#include <memory>

namespace larkspin {

namespace {

constexpr char kSpotifyLog[] = "spotify-bridge";

// Awaits one read of the Spotify controller, which reports the end of its read
// through a callback that may also run before the call returns.
class SpotifyReadAwaiter {
public:
    SpotifyReadAwaiter(SpotifyAppControl& app, int maxAgeMs) : app_(app), maxAgeMs_(maxAgeMs) {}

    bool await_ready() const noexcept { return false; }
    // True leaves the coroutine suspended until the callback resumes it, false lets it go on at
    // once. If the callback runs during the call, inside is still true, so it only sets done and
    // the result is false. If it runs later, the result was true and the callback resumes the
    // handle.
    bool await_suspend(std::coroutine_handle<> handle)
    {
        // The callback shares ownership of these flags, so they stay valid however late it runs.
        auto shared = std::make_shared<Shared>();
        shared->handle = handle;
        auto done = [shared] {
            // A second report must do nothing: resuming a coroutine that is no longer suspended at
            // this point is undefined behaviour.
            if (shared->done) {
                return;
            }
            shared->done = true;
            if (!shared->inside) {
                shared->handle.resume();
            }
        };
        // A negative age asks for a read without regard to how old the last one is.
        // refreshThenPoll() passes -1 for this, while poll() passes 1200.
        if (maxAgeMs_ < 0) {
            app_.refresh(done);
        } else {
            app_.refreshIfStale(maxAgeMs_, done);
        }
        shared->inside = false;
        // Finished during the call: carry on without suspending.
        return !shared->done;
    }
    void await_resume() const noexcept {}

private:
    struct Shared {
        std::coroutine_handle<> handle;
        bool inside = true;
        bool done = false;
    };
    SpotifyAppControl& app_;
    int maxAgeMs_;
};

QString number(double value)
{
    // llround has no defined result for NaN or infinity, so those become 0. Halves round away from
    // zero: 7.5 gives "8".
    return QString::number(std::isfinite(value) ? std::llround(value) : 0LL);
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// The lambdas capture the driver, but the context object of each connection is the controller. Qt
// therefore doesn't drop them when the driver goes, and the handles are kept for the destructor to
// do it.
SpotifyDriver::SpotifyDriver(SpotifyAppControl& app, SettingsStore& settings, SpotifyFlagStore& flags,
                             KeyLabelTranslator keyLabels)
    : app_(app)
    , settings_(settings)
    , flags_(flags)
    , keyLabels_(std::move(keyLabels))
{
    // Applied once by hand, because the signal connected below reports only later changes.
    app_.setBackgroundLaunchEnabled(settings_.spotifyBackgroundLaunchEnabled());
    const auto statusChanged = [this] { host().statusInputsChanged(); };
    connections_.push_back(QObject::connect(
        &settings_, &SettingsStore::spotifyBackgroundLaunchEnabledChanged, &app_,
        [this](bool enabled) { app_.setBackgroundLaunchEnabled(enabled); }, Qt::QueuedConnection));
    // Queued, so the poll starts from the event loop and not in the middle of the controller's own
    // emission.
    connections_.push_back(QObject::connect(
        &app_, &SpotifyAppControl::stateChanged, &app_, [this] { onAppStateChanged(); }, Qt::QueuedConnection));
    // Not queued: on the controller's thread this runs within the emission, so the status lines
    // are told of the change ahead of the queued poll.
    connections_.push_back(QObject::connect(&app_, &SpotifyAppControl::stateChanged, &app_, statusChanged));
    connections_.push_back(QObject::connect(&settings_, &SettingsStore::spotifyEnabledChanged, &app_, statusChanged));
    connections_.push_back(
        QObject::connect(&settings_, &SettingsStore::spotifyBackgroundLaunchEnabledChanged, &app_, statusChanged));
}

SpotifyDriver::~SpotifyDriver()
{
    lifetime_.request_stop();
    // The stop token covers coroutines that are already waiting. Disconnecting covers the signals
    // emitted from now on, whose lambdas would otherwise use a destroyed driver.
    for (const QMetaObject::Connection& connection : connections_) {
        QObject::disconnect(connection);
    }
}

void SpotifyDriver::launched()
{
    // The controller's current state counts as its first report.
    onAppStateChanged();
}

PollIntervalPolicy::PollRow SpotifyDriver::pollRow() const
{
    return {.playing = 2.5, .paused = 4.5, .otherwise = 12.0, .playingWithLyrics = 1.0};
}

std::optional<LyricsTrackContext> SpotifyDriver::lyricsContext(const PlayerState& shown, qint64) const
{
    if (shown.track.trimmed() == QLatin1String(standInTitle)) {
        return std::nullopt;
    }
    return LyricsContextPolicy::displayContext(LyricsSource::spotify, shown, std::nullopt);
}

QCoro::Task<void> SpotifyDriver::refresh(int maxAgeMs)
{
    co_await SpotifyReadAwaiter(app_, maxAgeMs);
}

PlayerState SpotifyDriver::readState() const
{
    const std::optional<SpotifyAppNowPlaying> reading = app_.nowPlaying();
    const bool running = app_.isRunning();
    const qint64 now = host().clock().nowMs();
    PlayerState idle = PlayerState::placeholder();
    idle.artPath = QLatin1String(DriverHost::artworkClearMarker);
    idle.updated = now;
    idle.metaLoading = false;

    if (running && reading && reading->state != QLatin1String("stopped")) {
        const bool readingPlays = reading->state == QLatin1String("playing");
        QString title = reading->title.trimmed();
        // Without a title only a playing app is worth showing. A blank title with "paused" gives
        // the idle state, while a blank title with "playing" goes on as "Playing on Spotify".
        if (title.isEmpty() && !readingPlays) {
            return idle;
        }
        if (title.isEmpty()) {
            title = QLatin1String(standInTitle);
        }
        PlayerState state;
        state.track = title;
        state.artist = reading->artist;
        state.album = reading->album;
        // A failed read never leaves a stale "playing" on screen.
        state.state =
            readingPlays && !app_.lastReadFailed() ? QStringLiteral("playing") : QStringLiteral("paused");
        state.artURL = reading->artworkURL;
        // The path stays empty only if there is an artwork address to go with it. Otherwise the
        // clear marker is set, as in the idle state.
        state.artPath =
            reading->artworkURL.isEmpty() ? QString(QLatin1String(DriverHost::artworkClearMarker)) : QString();
        state.url = reading->trackURI;
        state.position = reading->position;
        state.duration = reading->duration;
        state.updated = now;
        state.userVisible = true;
        // Position and duration were copied from the reading as they came, so they are made finite
        // last.
        return state.withFiniteTimes();
    }
    if (running && !reading && app_.lastReadFailed()) {
        PlayerState state = idle;
        state.track = QLatin1String(standInTitle);
        state.state = QStringLiteral("paused");
        return state;
    }
    return idle;
}

// Position counts in steps of five: 12 gives 2.4 and so "2", 13 gives 2.6 and so "3". Steady
// playback thus changes the signature once a step and not at each poll. Album and pending are not
// part of it, and poll() compares pending by itself.
QString SpotifyDriver::signature(const PlayerState& s, bool running)
{
    return QStringList{QStringLiteral("spotify"), s.state, s.track, s.artist, s.url, s.artPath, s.artURL,
                       number(s.duration), number(s.position / 5.0), flag(running)}
        .join(QLatin1Char('|'));
}

QCoro::Task<void> SpotifyDriver::poll()
{
    if (!host().isSelected()) {
        co_return;
    }
    // Copied into the coroutine before the wait, because lifetime_ is gone once the driver is
    // destroyed while the copy still tells. The test after the wait asks it first, since
    // isSelected() is reached through the driver.
    const std::stop_token lifetime = lifetime_.get_token();
    co_await refresh(1200);
    // The read may outlive the driver or the user's choice of source.
    if (lifetime.stop_requested() || !host().isSelected()) {
        co_return;
    }
    const PlayerState state = readState();
    // Called before the signature test, so the observer also hears readings that change nothing on
    // screen.
    if (playbackObserver_) {
        playbackObserver_(state.url, state.position, state.duration, state.state == QLatin1String("playing"));
    }
    const QString sig = signature(state, app_.isRunning());
    // playTrack() shows a pending state without touching lastSignature_. If the app then reports
    // the same as before, the signatures match, yet the display still has to leave pending, so
    // that flag is compared too.
    if (lastSignature_ == sig && state.pending == host().displayState().pending) {
        co_return;
    }
    lastSignature_ = sig;
    host().logPoll(QStringLiteral("spotify: ") + state.state + QLatin1Char(' ') + state.track
                   + QStringLiteral(" — ") + state.artist);
    display().publish(state);
}

void SpotifyDriver::refreshAfterRepeatLoop()
{
    host().run([this](std::stop_token) { return poll(); });
}

void SpotifyDriver::onAppStateChanged()
{
    // Comes before the selection test, because the app may first be detected while another source
    // is selected.
    showFirstDetectionHintIfNeeded();
    if (host().isSelected()) {
        host().run([this](std::stop_token) { return poll(); });
    }
}

void SpotifyDriver::startFollowUpPolls(Clock::Duration first, Clock::Duration second)
{
    // The lambda only creates the task. The coroutine takes its values as parameters, which are
    // copied into its frame, so it needs no captures once the lambda has returned.
    host().run([this, first, second](std::stop_token token) { return followUpPolls(token, first, second); });
}

// The second delay begins when the first poll has ended: 400 and 900 put the second poll at 1300
// after the command or later. The token is tested after each wait that has work behind it.
QCoro::Task<void> SpotifyDriver::followUpPolls(std::stop_token token, Clock::Duration first, Clock::Duration second)
{
    co_await host().clock().sleep(first, token);
    if (token.stop_requested()) {
        co_return;
    }
    co_await poll();
    if (token.stop_requested()) {
        co_return;
    }
    co_await host().clock().sleep(second, token);
    if (token.stop_requested()) {
        co_return;
    }
    co_await poll();
}

QCoro::Task<void> SpotifyDriver::refreshThenPoll(std::stop_token token)
{
    // Two tokens are needed, one for the driver's life and one for the host's task. The read
    // watches neither, so both may have been stopped by the time it ends.
    const std::stop_token lifetime = lifetime_.get_token();
    // Forces a read, so that poll() starts from a reading its own limit of 1200 ms can accept.
    co_await refresh(-1);
    if (lifetime.stop_requested() || token.stop_requested()) {
        co_return;
    }
    co_await poll();
}

QCoro::Task<void> SpotifyDriver::pollAfter(std::stop_token token, Clock::Duration delay)
{
    const bool completed = co_await host().clock().sleep(delay, token);
    if (!completed || token.stop_requested()) {
        co_return;
    }
    co_await poll();
}

// ---- commands

void SpotifyDriver::handle(PlayerAction action)
{
    // Shown before it is known who will carry out the action, so the button answers even if the
    // queue takes the step or the app has to be started.
    display().showOptimisticTransportState(action);
    const bool step = action == PlayerAction::prev || action == PlayerAction::next;
    // Only previous and next are offered to the queue. When it takes one, nothing is sent to the
    // app and no follow-up polls start.
    if (step && queueTransportHandler_ && queueTransportHandler_(action)) {
        host().log(QStringLiteral("spotify action=") + toString(action) + QStringLiteral(" handled by queue"),
                   QLatin1String(kSpotifyLog));
        return;
    }
    if (!app_.isRunning()) {
        SpotifyAppControl::LaunchIntent intent;
        // Toggle and resume ask for a start that leads to playback. The other actions only ask for
        // the connection, since a wish to skip is no wish to play.
        intent.kind = action == PlayerAction::toggle || action == PlayerAction::resume
            ? SpotifyAppControl::LaunchIntent::Kind::play
            : SpotifyAppControl::LaunchIntent::Kind::connect;
        // A false result ends the command here: no transport call follows, and the intent is all
        // the controller has been given.
        if (!app_.ensureRunningForUserIntent(intent)) {
            host().log(QStringLiteral("spotify action=") + toString(action)
                           + QStringLiteral(" deferred/dropped — app not running"),
                       QLatin1String(kSpotifyLog));
            return;
        }
    }
    switch (action) {
    case PlayerAction::prev:
        app_.clearPendingIntent(QStringLiteral("prev"));
        app_.runTransport(QStringLiteral("previous track"));
        break;
    case PlayerAction::next:
        app_.clearPendingIntent(QStringLiteral("next"));
        app_.runTransport(QStringLiteral("next track"));
        break;
    case PlayerAction::toggle:
        app_.playPause();
        break;
    case PlayerAction::resume:
        // Recorded before the command goes out, so it is in place by the time the app can report
        // the effect.
        app_.setPendingIntent(SpotifyAppControl::TransportIntent::playing, host().clock().nowMs());
        app_.runTransport(QStringLiteral("play"));
        break;
    // These two send nothing to the app here, but the follow-up polls below still run.
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        break;
    }
    startFollowUpPolls(Clock::Duration(400), Clock::Duration(900));
}

void SpotifyDriver::seek(double seconds)
{
    // Without a duration the app's position is unknown, and a stopped app
    // cannot seek: both would only show a position that never was.
    const double duration = host().displayState().duration;
    if (!(std::isfinite(duration) && duration > 0) || !app_.isRunning()) {
        return;
    }
    display().showPosition(seconds);
    app_.seek(seconds);
    // An immediate read could still return the old position and pull the display back to it.
    host().run([this](std::stop_token token) {
        return pollAfter(token, std::chrono::milliseconds(seekPollDelayMs));
    });
}

std::optional<StatusDisplay> SpotifyDriver::deadButtonFeedback() const
{
    // With background launch allowed the button isn't dead, because handle() can start the app.
    if (!app_.isRunning() && !settings_.spotifyBackgroundLaunchEnabled()) {
        return StatusDisplay{QStringLiteral("Spotify isn't connected"), QStringLiteral("Open Spotify to use it here"),
                             StatusDisplay::OpenAction::openSpotify, false};
    }
    return std::nullopt;
}

void SpotifyDriver::playTrack(const Track& track)
{
    playTrack(track.videoID, track.title, track.artist,
              track.artworkURL.isEmpty() ? track.thumbnailURL : track.artworkURL);
}

// Each side ends up holding the other: the queue's play handler captures the driver, and the
// driver's observer captures the queue by reference. Neither may be called once the other is
// destroyed. The driver has one observer slot, so this replaces an observer set earlier.
void SpotifyDriver::driveQueue(SpotifyQueueStore& queue)
{
    queue.setPlayHandler([this](const Track& track) { playTrack(track); });
    queue.setIsSpotifyRunning([app = &app_] { return app->isRunning(); });
    setPlaybackObserver([&queue](const QString& uri, double position, double duration, bool playing) {
        queue.observePlayback(uri, position, duration, playing);
    });
}

void SpotifyDriver::playTrack(const QString& uri, const QString& title, const QString& artist,
                              const QString& artworkURL)
{
    if (!host().isSelected() || !SpotifyAppPolicy::isValidTrackURI(uri)) {
        return;
    }
    SpotifyAppControl::LaunchIntent intent;
    intent.kind = SpotifyAppControl::LaunchIntent::Kind::play;
    // The address travels with the intent, so a start of the app knows which track was wanted.
    intent.uri = uri;
    if (app_.isRunning() || app_.ensureRunningForUserIntent(intent)) {
        const QString artwork = SpotifyAppPolicy::safeArtworkURL(artworkURL).value_or(QString());
        // Starts from the state on display, so a field not set below keeps the old track's value.
        // A new field that describes the track has to be reset here as well.
        PlayerState state = host().displayState();
        state.track = title;
        state.artist = artist;
        state.album.clear();
        state.state = QStringLiteral("playing");
        state.artPath = artwork.isEmpty() ? QString(QLatin1String(DriverHost::artworkClearMarker)) : QString();
        state.artURL = artwork;
        state.url = uri;
        state.position = 0;
        // The length isn't known yet. Zero also makes seek() return early until a poll brings the
        // real duration.
        state.duration = 0;
        state.updated = host().clock().nowMs();
        state.pending = true;
        display().show(state);
        app_.playTrack(uri);
        startFollowUpPolls(Clock::Duration(700), Clock::Duration(1300));
        return;
    }
    // The app isn't ready, but a background start is allowed. Only the texts and the address
    // change, and the play state stays as it was, since nothing plays yet.
    if (settings_.spotifyBackgroundLaunchEnabled()) {
        PlayerState state = host().displayState();
        state.track = title;
        state.artist = artist;
        state.url = uri;
        state.pending = true;
        state.updated = host().clock().nowMs();
        display().show(state);
    }
}

bool SpotifyDriver::isTransportUnavailable(const SpotifyAppControl& app, bool backgroundLaunchEnabled)
{
    return app.transportUnavailable(backgroundLaunchEnabled);
}

bool SpotifyDriver::isTransportUnavailable() const
{
    return host().isSelected() && isTransportUnavailable(app_, settings_.spotifyBackgroundLaunchEnabled());
}

void SpotifyDriver::showFirstDetectionHintIfNeeded()
{
    if (!settings_.spotifyEnabled() || !app_.isRunning() || flags_.detectedOnce()) {
        return;
    }
    // Set before the hint appears, so further state reports during its eight seconds return at the
    // top.
    flags_.setDetectedOnce();
    hintMessage_ = QStringLiteral("Spotify is now in your sources");
    host().statusInputsChanged();
    host().log(QStringLiteral("first spotify app detection; showing one-shot hint"), QLatin1String(kSpotifyLog));
    // The end of the hint needs its own notification, because clearing the text alone tells
    // nobody.
    host().after(std::chrono::seconds(8), [this] {
        hintMessage_.reset();
        host().statusInputsChanged();
    });
}

// ---- the switch

void SpotifyDriver::leave(PlaybackSource)
{
    lastSignature_.reset();
    // Both the intent and any playback planned for a start are dropped before the pause. Otherwise
    // an app still starting up could begin to play after the user has moved to another source.
    app_.clearPendingIntent(QStringLiteral("source-switch"));
    app_.cancelPendingLaunchPlayback(QStringLiteral("source-switch"));
    app_.runTransport(QStringLiteral("pause"));
}

void SpotifyDriver::enter(PlaybackSource)
{
    lastSignature_.reset();
    // A default intent names no track. The result is ignored because the switch goes on either
    // way, and the status lines tell the user if the app is missing.
    if (!app_.isRunning()) {
        (void)app_.ensureRunningForUserIntent(SpotifyAppControl::LaunchIntent{});
    }
    // Shows what the controller already knows, so the panel doesn't wait for the forced read
    // started below.
    display().show(readState());
    // Still the old source here, so a repeat mode left on YouTube is
    // cleared with it.
    host().showRepeatMode(RepeatModeState::off);
    host().run([this](std::stop_token token) { return refreshThenPoll(token); });
}

// ---- status

std::optional<SpotifyDriver::StatusLines> SpotifyDriver::appStatusLines() const
{
    if (!host().isSelected()) {
        return std::nullopt;
    }
    // The first match wins, so the order runs from the widest cause to the narrowest: support off,
    // control denied, not installed, not running, nothing playing.
    if (!settings_.spotifyEnabled()) {
        return StatusLines{QStringLiteral("Spotify support is off"), QStringLiteral("Turn it on in Settings")};
    }
    if (app_.automationDenied()) {
        return StatusLines{QStringLiteral("Larkspin can't control Spotify"),
                           QStringLiteral("Allow in Privacy, Automation")};
    }
    // Asked only while the app isn't running, so a running app is never reported as not installed.
    if (!app_.isRunning() && !app_.isInstalled()) {
        return StatusLines{QStringLiteral("Spotify isn't installed"),
                           StatusLinesPolicy::settingsShortcutLine(openSettingsChordName())};
    }
    if (!app_.isRunning()) {
        return StatusLines{QStringLiteral("Spotify isn't running"), QStringLiteral("Open the Spotify app")};
    }
    const PlayerState& shown = host().displayState();
    // A blank title while playing isn't "nothing playing", so both conditions are needed.
    if (blank(shown.track) && shown.state != QLatin1String("playing")) {
        return StatusLines{QStringLiteral("Nothing playing on Spotify"), QStringLiteral("Choose a song in Spotify")};
    }
    return std::nullopt;
}

std::optional<StatusDisplay> SpotifyDriver::statusLines() const
{
    std::optional<StatusDisplay> reported;
    if (std::optional<StatusLines> lines = appStatusLines()) {
        reported = StatusDisplay{lines->primary, lines->secondary, std::nullopt, false};
    }
    return StatusLinesPolicy::spotifyLines(app_.isStartingUp(), app_.startupFailed(), reported,
                                           settings_.spotifyBackgroundLaunchEnabled());
}

std::optional<QString> SpotifyDriver::openSettingsChordName() const
{
    const QString id = toString(HotKeyAction::openSettings);
    // A disabled shortcut gives no name, so the status line can't advise a key that does nothing.
    if (settings_.disabledShortcuts().contains(id)) {
        return std::nullopt;
    }
    const auto custom = settings_.shortcutOverrides().constFind(id);
    const HotKeyChord chord = custom != settings_.shortcutOverrides().constEnd()
        ? custom.value()
        : defaultHotKeyChord(HotKeyAction::openSettings);
    return KeyNamePolicy::sentence(chord, keyLabels_);
}

// The result says whether the action belonged here, not whether the app opened. A failed opening
// also returns true, because the transient status has answered the user.
bool SpotifyDriver::performStatusAction(StatusDisplay::OpenAction action)
{
    if (action != StatusDisplay::OpenAction::openSpotify) {
        return false;
    }
    if (app_.openApp()) {
        host().log(QStringLiteral("user tapped Open Spotify — launching"), QLatin1String(kSpotifyLog));
        return true;
    }
    host().log(QStringLiteral("open-spotify tapped but app not installed"), QLatin1String(kSpotifyLog));
    host().showTransientStatus({QStringLiteral("Spotify isn't installed"),
                                StatusLinesPolicy::settingsShortcutLine(openSettingsChordName()), std::nullopt,
                                false});
    return true;
}

} // namespace larkspin
