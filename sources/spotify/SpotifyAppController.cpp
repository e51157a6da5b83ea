/*
 * Follows the Spotify app through the platform object, sends it commands and starts it hidden when
 * a user's wish needs it. The watch either polls or, where the platform announces changes, reacts
 * to its signals; both lead to refreshRunningState for the process and to read for the song. A
 * command is followed by a short pause and a read, which also checks a pending play or pause wish
 * and repeats it at most once. A hidden launch keeps its intent until the watchdog sees the app
 * running and readable. Coroutines check a stop token after waiting, before they touch members.
 */
#include "sources/spotify/SpotifyAppController.h"

#include "core/async/TaskSlot.h"
#include "sources/spotify/SpotifyAppPolicy.h"

namespace larkspin {

SpotifyAppController::SpotifyAppController(SpotifyAppPlatform& platform, Clock& clock, Log log, QObject* parent)
    : SpotifyAppControl(parent)
    , platform_(platform)
    , clock_(clock)
    , log_(std::move(log))
    , monitor_(std::make_unique<TaskSlot>())
    , playback_(std::make_unique<TaskSlot>())
    , launchWatchdog_(std::make_unique<TaskSlot>())
{
    connect(&platform_, &SpotifyAppPlatform::automationDeniedChanged, this, &SpotifyAppControl::stateChanged);
    connect(&platform_, &SpotifyAppPlatform::launchFailed, this, [this](const QString& why) {
        this->log(QStringLiteral("hidden launch failed to spawn: ") + why);
        // A failure reported when no launch is under way is only logged, so it cannot raise the
        // failed flag for a launch that has already ended.
        if (isStartingUp_) {
            markStartupFailed();
        }
    });
}

SpotifyAppController::~SpotifyAppController()
{
    // Reads and commands run outside the three slots, so cancelling the slots would not reach
    // them; this token is what tells them to end.
    lifetime_.request_stop();
    monitor_->cancel();
    playback_->cancel();
    launchWatchdog_->cancel();
}

void SpotifyAppController::log(const QString& message) const
{
    if (log_) {
        log_(message);
    }
}

// Answers false when the controller was destroyed during the wait; the caller must then return
// without touching a member. The token is a local copy because the member it came from may be gone
// on waking.
QCoro::Task<bool> SpotifyAppController::pause(Clock::Duration d)
{
    const std::stop_token token = lifetime_.get_token();
    co_await clock_.sleep(d, token);
    co_return !token.stop_requested();
}

// ---- running state

void SpotifyAppController::startMonitor()
{
    // A second call would connect the signals below twice, and each announcement would then be
    // handled twice.
    if (monitorStarted_) {
        return;
    }
    monitorStarted_ = true;
    // Without announcements the polling loop does all the watching, and none of the connections
    // below are made.
    if (!platform_.announcesChanges()) {
        monitor_->replace([this](std::stop_token token) { return monitor(token); });
        return;
    }
    connect(&platform_, &SpotifyAppPlatform::appearanceChanged, this, &SpotifyAppController::followAppearance);
    connect(&platform_, &SpotifyAppPlatform::installPlacesChanged, this, [this] {
        installStale_ = true;
        followAppearance();
    });
    connect(&platform_, &SpotifyAppPlatform::playerChanged, this, [this] {
        if (isRunning_) {
            read();
        }
    });
    // The controller listens to its own signal, so whichever path finds a playing song also starts
    // the position reads.
    connect(this, &SpotifyAppControl::stateChanged, this, &SpotifyAppController::followPlayback);
    followAppearance();
}

void SpotifyAppController::followAppearance()
{
    monitor_->replace([this](std::stop_token token) { return lookAfterAppearance(token); });
}

QCoro::Task<void> SpotifyAppController::lookAfterAppearance(std::stop_token token)
{
    co_await refreshRunningState();
    // A name given up is confirmed as the watch would: a second look after
    // its interval. A process that lingers without its name is looked at
    // until it ends.
    while (!token.stop_requested() && isRunning_ && !platform_.runningNow()) {
        co_await clock_.sleep(monitorInterval, token);
        if (token.stop_requested()) {
            co_return;
        }
        co_await refreshRunningState();
    }
    if (!token.stop_requested() && isRunning_ && clock_.nowMs() - lastFetchAtMs_ >= monitorReadAgeMs) {
        co_await read();
    }
}

void SpotifyAppController::followPlayback()
{
    // The signal also comes from reads made inside the loop itself, so a loop already running is
    // left alone.
    if (isPlaying() && !playback_->isRunning()) {
        playback_->replace([this](std::stop_token token) { return readWhilePlaying(token); });
    }
}

QCoro::Task<void> SpotifyAppController::readWhilePlaying(std::stop_token token)
{
    // The player announces its state and track but not its position, which
    // moves only while it plays.
    while (!token.stop_requested() && isPlaying()) {
        co_await clock_.sleep(monitorInterval, token);
        if (token.stop_requested()) {
            co_return;
        }
        // An announced change may have caused a read during the sleep; the age check then skips
        // this one.
        if (isPlaying() && clock_.nowMs() - lastFetchAtMs_ >= monitorReadAgeMs) {
            co_await read();
        }
    }
}

// With announcements a check is due once the install places changed. Without them nothing would
// report a new install, so a missing app is looked for each time. In both cases an old enough
// answer is checked again.
bool SpotifyAppController::installCheckDue() const
{
    const bool stale = platform_.announcesChanges() ? installStale_ : !isInstalled_;
    return stale || clock_.nowMs() - lastInstalledCheckAtMs_ >= installCheckAgeMs;
}

QCoro::Task<void> SpotifyAppController::monitor(std::stop_token token)
{
    co_await refreshRunningState();
    while (!token.stop_requested()) {
        co_await clock_.sleep(monitorInterval, token);
        if (token.stop_requested()) {
            co_return;
        }
        co_await refreshRunningState();
        if (token.stop_requested()) {
            co_return;
        }
        if (isRunning_ && clock_.nowMs() - lastFetchAtMs_ >= monitorReadAgeMs) {
            co_await read();
        }
    }
}

// Tries the cheap answers first and runs a full probe only when they do not settle the matter.
// Several callers may be in here at once, so each look takes a generation number and only newer
// results are applied.
QCoro::Task<void> SpotifyAppController::refreshRunningState()
{
    const std::stop_token lifetime = lifetime_.get_token();
    const bool installDue = installCheckDue();
    // The app's arrival is announced: while it is away only a due install
    // check is worth a look.
    if (platform_.announcesChanges() && !isRunning_ && !platform_.runningNow() && !installDue) {
        co_return;
    }
    // While the app is known to run, one look at its process is enough.
    if (isRunning_ && !installDue && lastKnownPid_ > 0 && platform_.processAlive(lastKnownPid_)) {
        // Marking this look as applied outdates any probe still under way. If probe 4 is waiting
        // and this look takes 5, probe 4 later finds 5 applied and is dropped.
        appliedProbeGeneration_ = ++probeGeneration_;
        consecutiveNotRunningChecks_ = 0;
        co_return;
    }
    const quint64 generation = ++probeGeneration_;
    const SpotifyAppProbe probe = co_await platform_.probe(installDue);
    if (lifetime.stop_requested() || appliedProbeGeneration_ >= generation) {
        co_return;
    }
    appliedProbeGeneration_ = generation;
    // A probe may come back without an answer about the install; the last known one and its time
    // then stay, and the check remains due.
    if (probe.installed) {
        lastInstalledCheckAtMs_ = clock_.nowMs();
        installStale_ = false;
        if (isInstalled_ != *probe.installed) {
            isInstalled_ = *probe.installed;
            emit stateChanged();
        }
    }
    bool positive = false;
    if (probe.pid) {
        lastKnownPid_ = *probe.pid;
        positive = true;
    } else {
        // The probe found no process, but the one known before may still be there, so it is asked
        // for directly before the look counts as negative.
        positive = lastKnownPid_ > 0 && platform_.processAlive(lastKnownPid_);
    }
    applyRunningObservation(positive);
}

// One positive look is enough to count as running, but it takes two negative ones in a row to
// count as gone, so a single missed look does not wipe the song from the display.
void SpotifyAppController::applyRunningObservation(bool running)
{
    if (running) {
        consecutiveNotRunningChecks_ = 0;
        if (!isRunning_) {
            isRunning_ = true;
            log(QStringLiteral("spotify app running=true"));
            emit stateChanged();
        }
        return;
    }
    ++consecutiveNotRunningChecks_;
    if (isRunning_ && consecutiveNotRunningChecks_ > 1) {
        isRunning_ = false;
        // The old pid is forgotten because the system may give the number to another process, and
        // the song goes with it so that a later start does not show it again.
        lastKnownPid_ = 0;
        nowPlaying_.reset();
        lastReadFailed_ = false;
        log(QStringLiteral("spotify app running=false (confirmed by %1 checks)").arg(consecutiveNotRunningChecks_));
        emit stateChanged();
    }
}

// ---- reading

void SpotifyAppController::refreshIfStale(int maxAgeMs, std::function<void()> done)
{
    // The coroutine goes on by itself after this call returns. When the last read is fresh enough
    // it never waits, so done runs before the call returns.
    readThen(maxAgeMs, std::move(done));
}

void SpotifyAppController::refresh(std::function<void()> done)
{
    readThen(std::nullopt, std::move(done));
}

// Runs done after a good read, a failed one and a skipped one alike, so it says nothing about
// success. With a limit of 500 and a read 300 ms ago nothing is read; with no limit it always
// reads.
QCoro::Task<void> SpotifyAppController::readThen(std::optional<int> maxAgeMs, std::function<void()> done)
{
    // Only reads that run a script stamp the time, so while the app does not
    // run every call goes through to the (cheap) running check.
    if (!maxAgeMs || clock_.nowMs() - lastFetchAtMs_ >= *maxAgeMs) {
        co_await read();
    }
    if (done) {
        done();
    }
}

QCoro::Task<void> SpotifyAppController::read()
{
    const std::stop_token lifetime = lifetime_.get_token();
    co_await refreshRunningState();
    if (lifetime.stop_requested() || !isRunning_) {
        co_return;
    }
    // Stamped before the wait, so age checks made meanwhile count this read and do not start
    // another. A failed read counts as well.
    lastFetchAtMs_ = clock_.nowMs();
    const std::optional<SpotifyAppNowPlaying> reading = co_await platform_.readNowPlaying();
    if (lifetime.stop_requested()) {
        co_return;
    }
    // The app may have quit while the answer was on its way; without this look a late answer could
    // bring back the song of an app already counted as gone.
    co_await refreshRunningState();
    if (lifetime.stop_requested() || !isRunning_) {
        co_return;
    }
    if (!reading) {
        // Only the first failure in a row is logged and signalled. The song is kept, as one failed
        // read does not mean that it ended.
        if (!lastReadFailed_) {
            lastReadFailed_ = true;
            log(QStringLiteral("now-playing read failed while app running; holding last-known state"));
            emit stateChanged();
        }
        co_return;
    }
    const bool recovered = lastReadFailed_;
    lastReadFailed_ = false;
    // Has to come before the new reading is stored, since it compares the old title with the new
    // one, and before the equality test, since an unchanged reading is just what a command without
    // effect leaves behind.
    reconcileTransportIntent(*reading);
    if (nowPlaying_ == reading) {
        // The song is the same, but the failed flag has just gone down, and listeners must hear of
        // that.
        if (recovered) {
            emit stateChanged();
        }
        co_return;
    }
    // The position differs between most readings of a playing song, so only a new title or state
    // is worth a log line.
    if (!nowPlaying_ || nowPlaying_->title != reading->title || nowPlaying_->state != reading->state) {
        log(QStringLiteral("state ") + reading->state + QStringLiteral(" title=\"") + reading->title
            + QStringLiteral("\" artist=\"") + reading->artist + QLatin1Char('"'));
    }
    nowPlaying_ = reading;
    emit stateChanged();
}

// ---- transport

bool SpotifyAppController::reachable() const
{
    // The running flag changes only after a look has finished, so the platform is asked too; a
    // command given just after the app appears is then not dropped.
    return isRunning_ || platform_.runningNow();
}

void SpotifyAppController::clearPendingIntent(const QString& reason)
{
    if (pendingIntent_) {
        log(QStringLiteral("intent cleared (") + reason + QLatin1Char(')'));
    }
    pendingIntent_.reset();
}

void SpotifyAppController::setPendingIntent(TransportIntent intent, qint64 atMs)
{
    pendingIntent_ = intent;
    pendingIntentAtMs_ = atMs;
}

// The words must match exactly: "next track" is known, "next" is not. No pending intent is set
// here, so a caller that wants play or pause checked afterwards sets it first.
void SpotifyAppController::runTransport(const QString& verb)
{
    static const std::pair<const char*, SpotifyTransportVerb> verbs[] = {
        {"playpause", SpotifyTransportVerb::playPause}, {"play", SpotifyTransportVerb::play},
        {"pause", SpotifyTransportVerb::pause},         {"next track", SpotifyTransportVerb::next},
        {"previous track", SpotifyTransportVerb::previous},
    };
    for (const auto& [word, value] : verbs) {
        if (verb == QLatin1String(word)) {
            send(value, verb);
            return;
        }
    }
    log(QStringLiteral("transport dropped — unknown verb"));
}

void SpotifyAppController::send(SpotifyTransportVerb verb, const QString& word)
{
    if (!reachable()) {
        log(QStringLiteral("transport ") + word + QStringLiteral(" dropped — app not running"));
        return;
    }
    log(QStringLiteral("transport ") + word);
    sendThenRead(verb);
}

QCoro::Task<void> SpotifyAppController::sendThenRead(SpotifyTransportVerb verb)
{
    const std::stop_token lifetime = lifetime_.get_token();
    co_await platform_.transport(verb);
    // The app needs a moment to act. Read at once, it could still report the old state, and the
    // reconcile step would send the command again for nothing.
    if (lifetime.stop_requested() || !co_await pause(std::chrono::milliseconds(250))) {
        co_return;
    }
    co_await read();
}

void SpotifyAppController::playPause()
{
    if (nowPlaying_) {
        // The wish is the opposite of the last state shown: "playing" gives paused, while "paused"
        // and "stopped" give playing. Without a reading nobody can tell where a toggle leads, so
        // no wish is kept.
        setPendingIntent(nowPlaying_->state == QLatin1String("playing") ? TransportIntent::paused
                                                                         : TransportIntent::playing,
                         clock_.nowMs());
    } else {
        clearPendingIntent(QStringLiteral("playpause-unknown-state"));
    }
    send(SpotifyTransportVerb::playPause, QStringLiteral("playpause"));
}

void SpotifyAppController::reconcileTransportIntent(const SpotifyAppNowPlaying& reading)
{
    if (!pendingIntent_) {
        return;
    }
    // Another title means the wish was about a song that is no longer on, so it must not act on
    // the new one.
    if (nowPlaying_ && nowPlaying_->title != reading.title) {
        clearPendingIntent(QStringLiteral("track-change"));
        return;
    }
    if (clock_.nowMs() - pendingIntentAtMs_ > intentStaleMs) {
        clearPendingIntent(QStringLiteral("stale"));
        return;
    }
    const TransportIntent intent = *pendingIntent_;
    // Taken away before anything is sent again, so the read after the second command finds no wish
    // and the exchange ends there.
    pendingIntent_.reset();
    const bool playing = reading.state == QLatin1String("playing");
    // With the wish paused and a reading of "playing" the two sides are false and true, so the
    // code goes on to send pause. A wish of playing against "stopped" is repeated too.
    if ((intent == TransportIntent::playing) == playing) {
        return;
    }
    const QString expected = intent == TransportIntent::playing ? QStringLiteral("playing") : QStringLiteral("paused");
    log(QStringLiteral("intent reconcile: expected ") + expected + QStringLiteral(", got ") + reading.state
        + QStringLiteral(" — re-sending once"));
    // Sends plain play or pause, not the toggle: if the first command lands late after all, the
    // second then changes nothing, where a toggle would undo it.
    if (intent == TransportIntent::playing) {
        send(SpotifyTransportVerb::play, QStringLiteral("play"));
    } else {
        send(SpotifyTransportVerb::pause, QStringLiteral("pause"));
    }
}

void SpotifyAppController::seek(double seconds)
{
    if (!reachable()) {
        log(QStringLiteral("seek dropped — app not running"));
        return;
    }
    const QString text = SpotifyAppPolicy::positionText(seconds);
    log(QStringLiteral("seek to ") + text + QLatin1Char('s'));
    // The number is read back from the logged text, so the log and the app get the same position.
    seekThenRead(text.toDouble());
}

QCoro::Task<void> SpotifyAppController::seekThenRead(double seconds)
{
    const std::stop_token lifetime = lifetime_.get_token();
    co_await platform_.setPosition(seconds);
    if (lifetime.stop_requested() || !co_await pause(std::chrono::milliseconds(250))) {
        co_return;
    }
    co_await read();
}

void SpotifyAppController::playTrack(const QString& uri)
{
    if (!SpotifyAppPolicy::isValidTrackURI(uri)) {
        log(QStringLiteral("playTrack dropped — invalid uri"));
        return;
    }
    if (!reachable()) {
        log(QStringLiteral("playTrack dropped — app not running"));
        return;
    }
    // An earlier play or pause wish was about the song before, and could otherwise pause the
    // chosen track at the next read.
    clearPendingIntent(QStringLiteral("play-track"));
    log(QStringLiteral("play track ") + uri);
    playTrackThenRead(uri.trimmed());
}

// Takes the address by value, as the coroutine outlives the call that started it and a reference
// would be left dangling.
QCoro::Task<void> SpotifyAppController::playTrackThenRead(QString uri)
{
    const std::stop_token lifetime = lifetime_.get_token();
    if (!co_await pause(std::chrono::milliseconds(120))) {
        co_return;
    }
    co_await platform_.playTrack(uri);
    if (lifetime.stop_requested() || !co_await pause(std::chrono::milliseconds(350))) {
        co_return;
    }
    co_await read();
}

void SpotifyAppController::openPlaylist(const QString& uri)
{
    if (!SpotifyAppPolicy::isValidPlaylistURI(uri)) {
        log(QStringLiteral("openPlaylist dropped: invalid uri"));
        return;
    }
    // The launch carries only a connect intent, so it plays nothing by itself; the waiting
    // coroutine opens the playlist once the app is up. It waits even if no launch was started, in
    // case the app appears in the meantime.
    if (!ensureRunningForUserIntent(LaunchIntent{LaunchIntent::Kind::connect, std::nullopt})) {
        waitToOpenPlaylist(uri);
        return;
    }
    log(QStringLiteral("open playlist ") + uri + QStringLiteral(" (user invited)"));
    openPlaylistSoon(uri.trimmed());
}

QCoro::Task<void> SpotifyAppController::openPlaylistSoon(QString uri)
{
    if (!co_await pause(std::chrono::milliseconds(120))) {
        co_return;
    }
    co_await platform_.openPlaylist(uri);
}

QCoro::Task<void> SpotifyAppController::waitToOpenPlaylist(QString uri)
{
    // Looks 20 times, 500 ms apart, so it gives up after about 10 seconds without a message.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!co_await pause(std::chrono::milliseconds(500))) {
            co_return;
        }
        // The app counts as running before its launch is complete, so both flags are needed to
        // keep the playlist from overtaking the launch.
        if (isRunning_ && !isStartingUp_) {
            openPlaylist(uri);
            co_return;
        }
    }
}

QCoro::Task<std::optional<double>> SpotifyAppController::fetchSoundVolume()
{
    if (!reachable()) {
        co_return std::nullopt;
    }
    const std::optional<QString> answer = co_await platform_.soundVolume();
    if (!answer) {
        co_return std::nullopt;
    }
    co_return SpotifyAppPolicy::volumeFraction(*answer);
}

QCoro::Task<bool> SpotifyAppController::setSoundVolume(double fraction)
{
    if (!reachable()) {
        co_return false;
    }
    co_await platform_.setSoundVolume(SpotifyAppPolicy::volumeLevel(fraction));
    // True means that the level was handed to the platform, not that the app confirmed it.
    co_return true;
}

bool SpotifyAppController::openApp()
{
    return isInstalled_ && platform_.openInFront();
}

// ---- hidden launch

bool SpotifyAppController::ensureRunningForUserIntent(const LaunchIntent& intent)
{
    // True tells the caller to send its command itself. False means that it must not, even when a
    // launch has begun, since the launch carries the intent out.
    if (isRunning_ || platform_.runningNow()) {
        return true;
    }
    if (backgroundLaunchEnabled_) {
        beginHiddenLaunch(intent);
    }
    return false;
}

void SpotifyAppController::beginHiddenLaunch(const LaunchIntent& intent)
{
    // Stored before the check for a launch under way, so the latest wish wins: with track A asked
    // for and then track B during one start, only B is played.
    pendingLaunchIntent_ = intent;
    if (isStartingUp_) {
        return;
    }
    if (!platform_.launchHidden()) {
        log(QStringLiteral("hidden launch impossible — Spotify not installed"));
        markStartupFailed();
        return;
    }
    isStartingUp_ = true;
    startupFailed_ = false;
    log(QStringLiteral("hidden background launch (user intent)"));
    emit stateChanged();
    launchWatchdog_->replace([this](std::stop_token token) { return launchWatchdog(token); });
}

// Looks about every 500 ms until the app runs and a read has not failed, or the time limit passes.
// A process that exists but cannot be read yet would not reliably take the command.
QCoro::Task<void> SpotifyAppController::launchWatchdog(std::stop_token token)
{
    const std::stop_token lifetime = lifetime_.get_token();
    const qint64 start = clock_.nowMs();
    while (!token.stop_requested() && clock_.nowMs() - start < launchLimitMs) {
        co_await refreshRunningState();
        if (token.stop_requested() || lifetime.stop_requested()) {
            co_return;
        }
        if (isRunning_) {
            co_await read();
            if (token.stop_requested() || lifetime.stop_requested()) {
                co_return;
            }
            if (!lastReadFailed_) {
                break;
            }
        }
        co_await clock_.sleep(std::chrono::milliseconds(500), token);
    }
    if (token.stop_requested() || lifetime.stop_requested()) {
        co_return;
    }
    // Both a good read and the time limit end up here, so the flags decide which of the two it
    // was.
    if (!isRunning_ || lastReadFailed_) {
        log(QStringLiteral("hidden launch timed out after %1s").arg(launchLimitMs / 1000));
        markStartupFailed();
        co_return;
    }
    completePendingLaunchIntent();
}

void SpotifyAppController::markStartupFailed()
{
    // Dropped with the failure, so that an app which comes up late does not suddenly start to
    // play.
    pendingLaunchIntent_.reset();
    isStartingUp_ = false;
    startupFailed_ = true;
    launchWatchdog_->cancel();
    emit stateChanged();
    clearStartupFailedLater();
}

QCoro::Task<void> SpotifyAppController::clearStartupFailedLater()
{
    // Each failure starts its own reset, as the flag's reader expects 8 s.
    if (!co_await pause(startupFailedFor)) {
        co_return;
    }
    // A new launch lowers the flag itself; then there is nothing left to signal.
    if (startupFailed_) {
        startupFailed_ = false;
        emit stateChanged();
    }
}

void SpotifyAppController::completePendingLaunchIntent()
{
    // The intent is taken out before the signal below, so a listener that calls back in finds no
    // launch pending and the wish cannot be carried out twice.
    const std::optional<LaunchIntent> intent = std::exchange(pendingLaunchIntent_, std::nullopt);
    isStartingUp_ = false;
    log(QStringLiteral("hidden launch ready — completing user intent"));
    emit stateChanged();
    if (!intent || intent->kind != LaunchIntent::Kind::play) {
        return;
    }
    if (intent->uri) {
        playTrack(*intent->uri);
        return;
    }
    // The read after the command then checks that playback really began, and sends play once more
    // if it did not.
    setPendingIntent(TransportIntent::playing, clock_.nowMs());
    send(SpotifyTransportVerb::play, QStringLiteral("play"));
}

void SpotifyAppController::cancelPendingLaunchPlayback(const QString& reason)
{
    if (!pendingLaunchIntent_ || pendingLaunchIntent_->kind == LaunchIntent::Kind::connect) {
        return;
    }
    log(QStringLiteral("pending launch play dropped (") + reason + QStringLiteral("); launch lands connected"));
    // The launch itself goes on; only what it would have played is given up.
    pendingLaunchIntent_ = LaunchIntent{LaunchIntent::Kind::connect, std::nullopt};
}

} // namespace larkspin
