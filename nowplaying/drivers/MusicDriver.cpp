/*
 * Keeps the display in step with the Music app and carries out the user's commands on it. A poll
 * reads the app, settles doubtful readings by a metadata lookup or repeated probes, and hands the
 * result to the reconciler; commands first check the consent, and later polls show what came of
 * them. The parts share one MusicContext. Two counters in it hold back late work: the poll
 * generation drops readings older than the last one applied, the switch generation stops work
 * begun in an earlier stay. While the in-app engine is active, transport, seek and repeat go to it
 * instead.
 */
#include "nowplaying/drivers/MusicDriver.h"

#include "core/Normalizer.h"
#include "nowplaying/LyricsContextPolicy.h"
#include "nowplaying/MusicIdentityPolicy.h"
#include "nowplaying/StatusLinesPolicy.h"
#include "nowplaying/TrackKeyPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "sources/music/MusicScripts.h"
#include "nowplaying/drivers/MusicSnapshotPolicy.h"
#include "nowplaying/drivers/MusicSyncPolicy.h"
#include "platform/DistributedNotificationCenter.h"
#include "sources/music/InAppMusicEngine.h"
#include "sources/music/MusicAppControl.h"
#include "sources/music/MusicRepeatMode.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace larkspin {

namespace {

using namespace std::chrono_literals;

constexpr Clock::Duration kPollReadTimeout = 2000ms;
constexpr Clock::Duration kProbeReadTimeout = 1200ms;
constexpr Clock::Duration kHydrationTimeout = 1100ms;
// The waits between probes grow, and add up to 2960 ms before the time of the reads themselves.
constexpr std::array<Clock::Duration, 6> kProbeDelays{120ms, 220ms, 360ms, 520ms, 760ms, 980ms};

// The action as the consent's reason names it.
QString actionCaseName(PlayerAction action)
{
    switch (action) {
    case PlayerAction::prev:
        return QStringLiteral("prev");
    case PlayerAction::toggle:
        return QStringLiteral("toggle");
    case PlayerAction::next:
        return QStringLiteral("next");
    case PlayerAction::resume:
        return QStringLiteral("resume");
    case PlayerAction::panelToggle:
        return QStringLiteral("panelToggle");
    case PlayerAction::playURL:
        return QStringLiteral("playURL");
    }
    return QStringLiteral("unknown");
}

MusicRepeatMode toMusicRepeat(RepeatModeState mode)
{
    switch (mode) {
    case RepeatModeState::off:
        return MusicRepeatMode::off;
    case RepeatModeState::all:
        return MusicRepeatMode::all;
    case RepeatModeState::one:
        return MusicRepeatMode::one;
    }
    return MusicRepeatMode::off;
}

// Goes through the mode's text, so the reading of mode names stays in one place, the identity
// policy.
RepeatModeState fromMusicRepeat(MusicRepeatMode mode)
{
    return MusicIdentityPolicy::normalizedRepeatMode(toString(mode));
}

bool hasMetadata(const MusicNowPlaying& reading)
{
    return MusicIdentityPolicy::musicSnapshotHasMetadata(reading);
}

} // namespace

// The parts all work on the one c_, so a field that one of them writes is what the others read
// next. Its host and display are still null here; attached sets them.
MusicDriver::MusicDriver(Collaborators c)
    : c_(c.app, c.engine)
    , notifications_(c.notifications)
    , consent_(c_, c.permissions)
    , sync_(c_)
    , artwork_(c_, sync_, std::move(c.artwork))
    , reconciler_(c_, sync_, artwork_, std::move(c.libraryArtwork), std::move(c.cachedArtwork))
{
    c_.life = life_.get_token();
    // Given as a callback, so that a part can ask for a poll without knowing the driver.
    c_.poll = [this] { return poll(); };
}

MusicDriver::~MusicDriver()
{
    // Stopped first, so that a coroutine resumed later leaves before it touches the members. The
    // observers must go as well, because their callbacks hold this.
    life_.request_stop();
    sync_.cancelAll();
    for (int token : observerTokens_) {
        notifications_.removeObserver(token);
    }
}

void MusicDriver::attached()
{
    // Until these are set, c_.now(), c_.log() and c_.selected() would follow a null host, so no
    // part may work before this call.
    c_.host = &host();
    c_.display = &display();
}

void MusicDriver::launched()
{
    // A second launch must not register again, or one notification would be handled twice.
    if (!observerTokens_.empty()) {
        return;
    }
    for (const char* name : {MusicSnapshotPolicy::playerInfoName, MusicSnapshotPolicy::legacyPlayerInfoName}) {
        observerTokens_.push_back(
            notifications_.addObserver(QLatin1String(name), [this](const std::optional<QVariantMap>& userInfo) {
                // Both names lead to the same handler, whichever of them the app posts under.
                reconciler_.handlePlayerInfo(userInfo);
            }));
    }
}

PollIntervalPolicy::PollRow MusicDriver::pollRow() const
{
    // The syncing value is the smallest of the four, since a command's effect is being awaited
    // then.
    return {.playing = 1.0, .paused = 2.0, .otherwise = 2.5, .syncing = 0.55};
}

double MusicDriver::pollInterval(const PlayerState& shown, bool lyricsActive) const
{
    return PollIntervalPolicy::interval(pollRow(), shown, lyricsActive, c_.syncing);
}

// ---------------------------------------------------------------- reading the app

QCoro::Task<void> MusicDriver::poll()
{
    // A copy in the coroutine's own frame: after an await the driver may be gone, and then its
    // member life_ can no longer be read.
    const std::stop_token life = life_.get_token();
    // An active engine answers for the source. If it has stopped being active by the time its poll
    // returns, the same poll goes on to the Music app instead of leaving a gap until the next one.
    if (c_.engineActive()) {
        co_await pollMusicKitState();
        if (life.stop_requested() || c_.engineActive()) {
            co_return;
        }
    }
    consent_.refresh(false);
    // The generation and the time are taken before the read, so the order and age of a reading
    // count from when it was asked for, not from when the answer came.
    const int generation = ++c_.pollGeneration;
    const double t = c_.now();
    // Copied before the await, because other work may replace lastSnapshot while the app is being
    // read.
    const std::optional<MusicNowPlaying> previous = c_.lastSnapshot;

    std::optional<MusicNowPlaying> read = co_await c_.app.fetchNowPlayingAsync(kPollReadTimeout);
    // A slow answer must not overwrite a newer one. With generation 7 applied last, a poll of
    // generation 6 ends here while 7 itself may go on. A leave raises the mark past every poll
    // already started.
    if (life.stop_requested() || generation < c_.latestAppliedGeneration) {
        co_return;
    }
    if (!read) {
        // A single failed read does not disturb the display.
        if (previous && t - c_.lastSnapshotTime < 1.4) {
            // With the last snapshot taken at 10.0, a poll begun at 11.2 shows it again, and one
            // begun at 11.5 falls through to the fallback. This path does not renew the snapshot's
            // time, so repeated failures cannot keep an old reading alive.
            co_await reconciler_.apply(*previous, generation);
            co_return;
        }
        if (c_.syncing && t - c_.syncStartedAt >= MusicSync::syncTimeout) {
            // Comes before the fallback is built, because the fallback's pending flag is taken
            // from syncing.
            sync_.end(QStringLiteral("poll-timeout"));
        }
        PlayerState fallback = sync_.fallbackState();
        fallback.pending = c_.syncing;
        // Polls begun before this one must not publish over the fallback when they return late.
        c_.latestAppliedGeneration = std::max(c_.latestAppliedGeneration, generation);
        display().publish(fallback);
        host().logPoll(QStringLiteral("music: no nowPlaying"));
        co_return;
    }

    MusicNowPlaying reading = *read;
    // A recent player-info notification may know more than the app's answer to this poll. When the
    // policy prefers it, it replaces the reading as a whole, and the checks below work on it
    // alone.
    if (std::optional<MusicNowPlaying> preferred = MusicSnapshotPolicy::preferredRecentPlayerInfo(
            c_.lastPlayerInfo, reading, host().displayState(), c_.syncFacts(), t)) {
        c_.log(QStringLiteral("music poll preferred recent player-info title=") + preferred->title
               + QStringLiteral(" over polled=") + reading.title);
        reading = *preferred;
    }
    if (c_.selected()
        && MusicSyncPolicy::shouldHydrate(reading, host().displayState(), c_.lastPersistentID, c_.hydration, t)) {
        std::optional<MusicNowPlaying> hydrated = co_await hydrate(reading, generation);
        // Nothing comes back only when this poll has been overtaken or the driver is going. A
        // lookup that finds no metadata returns the reading as it was, and the poll continues.
        if (life.stop_requested() || !hydrated) {
            co_return;
        }
        reading = *hydrated;
    }
    // Asked after the awaits, since the user may have left Music while they ran, and the steps
    // below start refreshes and mark the display as pending.
    if (!c_.selected()) {
        co_return;
    }
    if (MusicSyncPolicy::shouldArmTrackEndingRefresh(reading, host().displayState(), t, c_.lastTrackEndingRefreshAt)) {
        // Recorded together with the refresh, so that the next poll's check can tell that this
        // ending was already dealt with.
        c_.lastTrackEndingRefreshAt = t;
        sync_.triggerImmediateRefresh(QStringLiteral("track-ending"), true);
    }
    if (MusicSyncPolicy::shouldProbeAutoAdvance(reading, host().displayState())
        && t - c_.lastAutoAdvanceProbeAt >= 0.8) {
        // Stamped before the probes begin: they can take seconds, and another poll running
        // meanwhile must find the 0.8 s spacing already in force. After a probe at 20.0, a poll
        // begun at 20.5 does not probe and one begun at 21.0 may.
        c_.lastAutoAdvanceProbeAt = t;
        // Probing helps only while the reading names no track or still the one on display. A
        // reading that already names another track has the answer and goes straight on.
        if (!hasMetadata(reading) || MusicSyncPolicy::matchesDisplayTrack(reading, host().displayState())) {
            std::optional<MusicNowPlaying> probed = co_await probeAutoAdvance(reading, generation);
            if (life.stop_requested() || !probed) {
                co_return;
            }
            reading = *probed;
            if (MusicSyncPolicy::shouldProbeAutoAdvance(reading, host().displayState())
                && MusicSyncPolicy::matchesDisplayTrack(reading, host().displayState())) {
                // The app still reports the old track at its end. Applying that would put the
                // finished track back, so the reading is neither stored nor applied: the display
                // is marked as waiting, and a refresh takes over.
                c_.log(QStringLiteral("music auto-next probe still stale; forcing pending refresh"));
                sync_.markAutoAdvancePending(reading.position, reading.duration);
                sync_.triggerImmediateRefresh(QStringLiteral("auto-next-stale-after-probe"), false);
                co_return;
            }
        }
    }
    // Compares with the snapshot from before this poll. A wrapped position on the track still on
    // display is taken as a change the app has not named yet. The probe above stamps the same
    // time, so a poll that has just probed does not enter here as well.
    if (previous && MusicSyncPolicy::shouldProbePositionWrap(*previous, reading)
        && MusicSyncPolicy::matchesDisplayTrack(reading, host().displayState())
        && t - c_.lastAutoAdvanceProbeAt >= 0.55) {
        c_.lastAutoAdvanceProbeAt = t;
        c_.log(QStringLiteral("music position-wrap transition detected; forcing refresh"));
        sync_.markAutoAdvancePending(reading.position, reading.duration);
        sync_.triggerImmediateRefresh(QStringLiteral("auto-next-position-wrap"), false);
        co_return;
    }
    c_.lastSnapshot = reading;
    c_.lastSnapshotTime = t;
    co_await reconciler_.apply(reading, generation);
}

QCoro::Task<std::optional<MusicNowPlaying>> MusicDriver::hydrate(MusicNowPlaying reading, int generation)
{
    // Fills in a reading's names from the library by its persistent ID. An empty result tells poll
    // to stop; a failed or useless lookup gives back the reading instead, so missing metadata does
    // not hold up the display.
    const std::stop_token life = life_.get_token();
    const std::optional<MusicTrackMetadata> found =
        co_await c_.app.fetchTrackMetadataAsync(reading.persistentID, kHydrationTimeout);
    // The lookup may take up to its timeout, long enough for a newer reading to have been applied.
    if (life.stop_requested() || generation < c_.latestAppliedGeneration) {
        co_return std::nullopt;
    }
    if (!found) {
        co_return reading;
    }
    if (!MusicSyncPolicy::fillFromMetadata(*found, reading.title, reading.artist, reading.album)) {
        co_return reading;
    }
    c_.log(QStringLiteral("music metadata hydrated via persistentID pid=") + reading.persistentID
           + QStringLiteral(" title=") + reading.title);
    const PlayerState& display = host().displayState();
    // A title or artist that differs from the display means the new track's names have arrived, so
    // the hydration memory has done its work. While both still match, it is kept for the polls to
    // come.
    if (MusicSyncPolicy::normalisedTitle(reading.title) != MusicSyncPolicy::normalisedTitle(display.track)
        || MusicSyncPolicy::normalisedArtist(reading.artist) != MusicSyncPolicy::normalisedArtist(display.artist)) {
        c_.hydration.persistentID.reset();
        c_.hydration.until = 0;
    }
    co_return reading;
}

QCoro::Task<std::optional<MusicNowPlaying>> MusicDriver::probeAutoAdvance(MusicNowPlaying reading, int generation)
{
    const std::stop_token life = life_.get_token();
    // Fixed before the loop, so that each probe is judged against the reading that started the
    // round.
    const bool hadMetadata = hasMetadata(reading);
    c_.log(QStringLiteral("music auto-next probe started"));
    for (const Clock::Duration delay : kProbeDelays) {
        co_await host().clock().sleep(delay, life);
        // A newer reading or a leave during the wait makes the rest of the round pointless; the
        // empty result ends the calling poll too.
        if (life.stop_requested() || generation < c_.latestAppliedGeneration) {
            co_return std::nullopt;
        }
        const std::optional<MusicNowPlaying> again = co_await c_.app.fetchNowPlayingAsync(kProbeReadTimeout);
        if (life.stop_requested()) {
            co_return std::nullopt;
        }
        // A probe is accepted when it no longer matches the track on display, or when it has names
        // and the first reading had none. A failed read, or one that repeats the old track, moves
        // on to the next wait.
        if (again
            && (!MusicSyncPolicy::matchesDisplayTrack(*again, host().displayState())
                || (hasMetadata(*again) && !hadMetadata))) {
            c_.log(QStringLiteral("music auto-next probe accepted refreshed snapshot"));
            co_return again;
        }
    }
    // None of the six probes was accepted. The first reading goes back, and poll judges from it
    // whether the track is still stale.
    co_return reading;
}

void MusicDriver::refreshAfterRepeatLoop()
{
    sync_.triggerImmediateRefresh(QStringLiteral("repeat-loop-recovery"), true);
}

// ---------------------------------------------------------------- commands

void MusicDriver::handle(PlayerAction action)
{
    // Must be read before the optimistic change on the next line: handleToggle derives the
    // expected state from it. Read afterwards, a toggle could end up aiming for the state it
    // started from.
    const QString before = host().displayState().state;
    display().showOptimisticTransportState(action);
    // Comes before the consent check, because the consent concerns control of the Music app, which
    // the in-app engine's commands do not go through here.
    if (c_.engineActive()) {
        handleMusicKitAction(action);
        return;
    }
    if (!consent_.ensureAuthorized(true, QStringLiteral("transport-") + actionCaseName(action))) {
        // No command goes out, so no sync may stay open waiting for an effect.
        sync_.end(QStringLiteral("missing-automation"));
        return;
    }
    switch (action) {
    case PlayerAction::prev:
    case PlayerAction::next:
        handleSkip(action);
        return;
    case PlayerAction::toggle:
        handleToggle(before);
        return;
    case PlayerAction::resume:
        handleResume(before);
        return;
    // Neither action sends anything from here; a play by address comes in through playURL.
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        return;
    }
}

void MusicDriver::handleSkip(PlayerAction action)
{
    const bool next = action == PlayerAction::next;
    // The handler is optional. When it answers true it has taken the skip, and no script may
    // follow, or the app would move on a second track.
    if (queueTransportHandler_ && queueTransportHandler_(action)) {
        // Up Next plays the neighbouring track itself.
        sync_.begin(std::nullopt, next ? QStringLiteral("playlist-next") : QStringLiteral("playlist-prev"), true);
    } else {
        // Unlike toggle and resume, a skip names no play state to wait for, since what it changes
        // is the track.
        sync_.begin(std::nullopt, next ? QStringLiteral("next") : QStringLiteral("prev"), true);
        c_.app.ensureMusicRunning();
        c_.app.runAppleScriptAsync(next ? MusicScripts::nextTrack() : MusicScripts::previousTrack());
    }
    // A skip can end on the same track, as when going back restarts it. With the signature
    // cleared, such a reading is still published over the optimistic look.
    c_.lastSignature.reset();
}

void MusicDriver::handleToggle(const QString& before)
{
    // From playing the sync expects paused; from anything else, idle included, it expects playing.
    sync_.begin(before == QLatin1String("playing") ? QStringLiteral("paused") : QStringLiteral("playing"),
                QStringLiteral("toggle"), false);
    const QString s = before.trimmed().toLower();
    const PlayerState& display = host().displayState();
    const QString id = MusicSyncPolicy::displayMusicID(display);
    // A stopped player may hold no track to toggle, so the one on display is started by its ID.
    // The idle state that prepareForMusicMode shows for a cached track leads here. Without an ID
    // the plain toggle is left to the sync.
    if (s != QLatin1String("playing") && s != QLatin1String("paused") && !id.isEmpty()) {
        c_.log(QStringLiteral("music toggle: player stopped, re-targeting remembered track"));
        c_.app.playTrack(id, display.track, display.artist);
        return;
    }
    sync_.followToggle();
}

void MusicDriver::handleResume(const QString& before)
{
    sync_.begin(QStringLiteral("playing"), QStringLiteral("resume"), false);
    const QString s = before.trimmed().toLower();
    const PlayerState& display = host().displayState();
    const QString id = MusicSyncPolicy::displayMusicID(display);
    // Only a paused player is resumed in place when an ID is known; from any other state the track
    // on display is started by its ID.
    if (s != QLatin1String("paused") && !id.isEmpty()) {
        c_.log(QStringLiteral("music resume: player stopped, re-targeting remembered track"));
        c_.app.playTrack(id, display.track, display.artist);
        return;
    }
    c_.app.ensureMusicRunning();
    c_.app.runAppleScriptAsync(MusicScripts::resume());
}

void MusicDriver::playURL(const QString& url)
{
    if (!consent_.ensureAuthorized(true, QStringLiteral("play"))) {
        return;
    }
    const PlayerState& display = host().displayState();
    if (const std::optional<QString> id = Normalizer::extractMusicID(url)) {
        c_.app.playTrack(*id, display.track, display.artist);
        return;
    }
    // The address names no track, so the app is started if need be and goes on with whatever it
    // holds.
    c_.app.ensureMusicRunning();
    c_.app.runAppleScriptAsync(MusicScripts::resume());
}

void MusicDriver::registerExpectedMusicSelection(const QString& persistentID, const QString& title,
                                                 const QString& artist, const std::optional<QString>& album,
                                                 const std::optional<QString>& artworkURL, const QString& reason)
{
    sync_.registerExpectedSelection(persistentID, title, artist, album, artworkURL, reason);
}

void MusicDriver::seek(double seconds)
{
    if (c_.engineActive()) {
        display().showPosition(seconds);
        c_.engine->setPlaybackTime(seconds);
        c_.log(QStringLiteral("music engine=musickit transport action=seek"));
        return;
    }
    if (!consent_.ensureAuthorized(true, QStringLiteral("seek"))) {
        return;
    }
    // Moved only once the consent is there, so a refused seek leaves the shown position alone.
    display().showPosition(seconds);
    c_.app.setPlayerPosition(seconds);
    // The poll after 180 ms reads back where the app really is. The generation is taken now, so
    // that a switch within the wait cancels it.
    const int generation = c_.switchGeneration;
    host().run([this, generation](std::stop_token alive) { return pollAfter(alive, 180ms, generation); });
}

QCoro::Task<void> MusicDriver::pollAfter(std::stop_token alive, Clock::Duration delay, int switchGeneration)
{
    // Checked here because poll does not know in which stay it was asked for.
    if (!co_await host().clock().sleep(delay, alive) || !stillOurs(alive, switchGeneration)) {
        co_return;
    }
    co_await poll();
}

// The token is asked first, so the context is no longer read once the work was stopped.
bool MusicDriver::stillOurs(const std::stop_token& alive, int switchGeneration) const
{
    // Every leave and entry raises the generation: an equal one means the
    // stay this work began in goes on.
    return !alive.stop_requested() && c_.switchGeneration == switchGeneration;
}

// ---------------------------------------------------------------- repeat

void MusicDriver::requestRepeatMode(RepeatModeState target)
{
    // Taken when the user asks, not when the coroutine gets its turn, so a switch in between
    // already counts.
    const int generation = c_.switchGeneration;
    host().run(
        [this, target, generation](std::stop_token alive) { return setMusicRepeatMode(alive, target, generation); });
}

void MusicDriver::showRepeat(RepeatModeState mode)
{
    // Recorded and shown in one place, so that the two cannot drift apart.
    c_.repeat.shown = mode;
    host().showRepeatMode(mode);
}

QCoro::Task<void> MusicDriver::setMusicRepeatMode(std::stop_token alive, RepeatModeState target, int switchGeneration)
{
    if (!host().isSelected()) {
        co_return;
    }
    if (c_.engineActive()) {
        // The engine takes the mode directly; no hold and no verification are needed, as the Music
        // app is not asked.
        c_.engine->setRepeatMode(toMusicRepeat(target));
        showRepeat(target);
        co_return;
    }
    if (!consent_.ensureAuthorized(true, QStringLiteral("repeat-toggle"))) {
        co_return;
    }
    // Polls go on while the commands run and may still read the old mode. For 4 s the target
    // stands in for it, so the button does not jump back.
    c_.repeat.override = target;
    c_.repeat.overrideUntil = c_.now() + 4.0;
    showRepeat(target);
    c_.log(QStringLiteral("music repeat toggle target=") + toString(target));

    RepeatModeState observed = fromMusicRepeat(co_await c_.app.setRepeatMode(toMusicRepeat(target)));
    if (!stillOurs(alive, switchGeneration)) {
        co_return;
    }
    if (observed == target) {
        showRepeat(target);
        c_.log(QStringLiteral("music repeat applied directly mode=") + toString(target));
    } else {
        // The app sometimes ignores a direct set; its own cycle moves one step.
        for (int attempt = 1; attempt <= 5; ++attempt) {
            // With three modes, two steps would do if each took effect; five allow for steps the
            // app ignores. The mode is observed after each one, so the loop stops on the target
            // and does not cycle past it.
            observed = fromMusicRepeat(co_await c_.app.cycleRepeatMode());
            if (!stillOurs(alive, switchGeneration)) {
                co_return;
            }
            c_.log(QStringLiteral("music repeat fallback cycle attempt=") + QString::number(attempt)
                   + QStringLiteral(" observed=") + toString(observed) + QStringLiteral(" target=") + toString(target));
            if (observed == target) {
                break;
            }
        }
    }
    // A separate read after the commands: it, and not their own answers, decides whether the hold
    // is lifted.
    const RepeatModeState verified =
        fromMusicRepeat(co_await c_.app.fetchRepeatModeAsync(1200ms, toMusicRepeat(observed)));
    if (!stillOurs(alive, switchGeneration)) {
        co_return;
    }
    if (verified == target) {
        // The app agrees, so the hold ends early and polls may show changes made in the app again.
        c_.repeat.override.reset();
        c_.repeat.overrideUntil = 0;
        showRepeat(target);
        c_.log(QStringLiteral("music repeat verified mode=") + toString(target));
    } else {
        // An off read back for another target is taken as an answer not settled yet, and the
        // target stays on show for 2.2 s. Any other mismatch gives way to what the app reports,
        // for 1.8 s. With target one, a verified off keeps one on show, while a verified all shows
        // all.
        const bool holdTarget = target != RepeatModeState::off && verified == RepeatModeState::off;
        const RepeatModeState held = holdTarget ? target : verified;
        c_.repeat.override = held;
        c_.repeat.overrideUntil = c_.now() + (holdTarget ? 2.2 : 1.8);
        showRepeat(held);
        c_.log(QStringLiteral("music repeat verify mismatch target=") + toString(target) + QStringLiteral(" verified=")
               + toString(verified));
    }
    co_await poll();
}

std::optional<StatusDisplay> MusicDriver::deadButtonFeedback() const
{
    // A blank title means there is no track for the button to act on; with a track on display no
    // message is given.
    if (host().displayState().track.trimmed().isEmpty()) {
        return StatusDisplay{QStringLiteral("Nothing selected to play"),
                             QStringLiteral("Pick a song, or play in Music"), std::nullopt, false};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- the source switch

void MusicDriver::leave(PlaybackSource to)
{
    // A seek begun at generation 4 finds 5 when its wait ends, and does not poll.
    ++c_.switchGeneration;
    // A poll still under way is dropped when it returns.
    c_.latestAppliedGeneration = c_.pollGeneration + 1;
    // What the sync and the artwork chain remember belongs to the stay that ends here. Kept, an
    // old expectation or timeout could act on the next stay.
    sync_.end(QStringLiteral("source-switch"));
    sync_.clearExpectedSelection();
    sync_.cancelNoArtworkTimeout();
    artwork_.forgetTrack();
    c_.lastPersistentID.reset();
    c_.lastSignature.reset();
    c_.persistentSwitchDeadline = 0;
    if (c_.engine) {
        c_.engine->yield(QStringLiteral("source-switch"));
    }
    // Towards YouTube, its hand-off pauses the app once it has read it.
    if (to != PlaybackSource::youtube) {
        host().run([this](std::stop_token alive) { return pauseAfterLeaving(alive); });
    }
}

// Runs after the source was left, so it does not ask whether the source is still selected. It
// touches nothing of the driver after the await, and so needs no check of the token.
QCoro::Task<void> MusicDriver::pauseAfterLeaving(std::stop_token)
{
    co_await c_.app.pauseIfPlaying();
}

void MusicDriver::enter(PlaybackSource from)
{
    ++c_.switchGeneration;
    if (from == PlaybackSource::youtube) {
        // Taken after the raise above, so that this entry does not cancel its own hand-off; a
        // further switch does.
        const int generation = c_.switchGeneration;
        // The YouTube state is copied here, because prepareForMusicMode replaces the display
        // before the hand-off gets its answer.
        host().run([this, youtube = host().displayState(), generation](std::stop_token alive) {
            return handOffFromYouTube(alive, youtube, generation);
        });
    }
    prepareForMusicMode();
    // The probe answers on a later turn; the prompt decision uses what is known.
    consent_.refresh(true);
    consent_.promptOnEntryIfNeeded();
    // The preparation may just have filled both from the cache. Cleared, they let the first
    // reading's artwork count as new, while the cached cover stays on display.
    c_.lastArtworkKey.reset();
    c_.lastArtURL.reset();
    // Runs once the Music app is the selected source.
    sync_.triggerImmediateRefresh(QStringLiteral("mode-switch"), false);
}

QCoro::Task<void> MusicDriver::handOffFromYouTube(std::stop_token alive, PlayerState youtube, int switchGeneration)
{
    const std::optional<MusicNowPlaying> entry = co_await c_.app.fetchNowPlayingAsync(kPollReadTimeout);
    // The user may have switched again while the app was read. That, a failed read or the policy's
    // refusal leaves the app's playback alone.
    if (!stillOurs(alive, switchGeneration) || !entry
        || !YouTubeURLPolicy::shouldAutoContinueFromYouTube(youtube, *entry)) {
        co_return;
    }
    c_.app.ensureMusicRunning();
    c_.app.runAppleScriptAsync(MusicScripts::resume());
    // Continues where YouTube was, but not past the end: 250 s into the video with a track of 240
    // s gives 240.
    c_.app.setPlayerPosition(std::min(entry->duration, youtube.position));
}

void MusicDriver::prepareForMusicMode()
{
    // Ends what an earlier stay left open, then shows the last cached track at rest until the
    // first reading arrives. It starts from a copy of what is on display, so fields of the
    // previous source must be replaced or cleared one by one.
    sync_.end(QStringLiteral("prepare-mode"));
    sync_.clearExpectedSelection();
    sync_.cancelNoArtworkTimeout();
    consent_.prepared();

    PlayerState state = host().displayState();
    const std::optional<MusicCache>& cache = c_.cache;
    if (cache && !cache->title.isEmpty()) {
        const QString persistentID = cache->persistentID.value_or(QString());
        const QString key =
            MusicIdentityPolicy::musicTrackKey(persistentID, cache->title, cache->artist, cache->album, 0);
        state.track = cache->title;
        state.artist = cache->artist;
        state.album = cache->album;
        state.artURL = cache->artURL;
        // This field carries the track key; matchesCurrentMusicTrackKey compares against it when
        // nothing else names the track.
        state.refreshURL = key;
        if (!persistentID.isEmpty()) {
            state.url = QStringLiteral("music:") + persistentID;
        }
        // Remembered as though just read, so that a first reading of the same track can be
        // recognised.
        c_.lastTrackKey = key;
        c_.lastPersistentID = cache->persistentID;
        c_.lastArtURL = cache->artURL;
        // An empty key gives no artwork key at all; the bare prefix would be shared by all tracks
        // without one.
        c_.lastArtworkKey = key.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("music:") + key);
    } else {
        // Nothing is cached, so the previous source's track has to go, or it would stand there as
        // Music's.
        state.track.clear();
        state.artist.clear();
        state.album.clear();
        state.artURL.clear();
        state.url.clear();
        state.refreshURL.clear();
        c_.lastTrackKey.reset();
        c_.lastPersistentID.reset();
        c_.lastArtworkKey.reset();
        c_.lastArtURL.reset();
    }
    // Without an artwork address the path carries the marker instead of staying empty, so that the
    // two cases can be told apart.
    state.artPath = state.artURL.trimmed().isEmpty() ? QString(QLatin1String(DriverHost::artworkClearMarker))
                                                     : QString();
    state.state = QStringLiteral("idle");
    state.position = 0;
    state.duration = 0;
    state.pending = false;
    state.metaLoading = false;
    display().show(state);
}

// ---------------------------------------------------------------- state file, status, play log

void MusicDriver::loadStateFiles()
{
    // Parsing touches no member; the returned function alone sets the cache. Bytes that cannot be
    // decoded return an empty function, and the cache stays as it was.
    host().loadStateFile(QLatin1String(MusicCache::fileName), [this](const QByteArray& bytes) -> std::function<void()> {
        std::optional<MusicCache> cache = MusicCache::fromStoredBytes(bytes);
        if (!cache) {
            return {};
        }
        return [this, cache = *cache] { c_.cache = cache; };
    });
}

std::optional<QString> MusicDriver::statusMessage() const
{
    // Trouble with the consent for Music is no concern of another source on display.
    if (!host().isSelected()) {
        return std::nullopt;
    }
    return consent_.statusMessage();
}

std::optional<StatusDisplay> MusicDriver::statusLines() const
{
    return StatusLinesPolicy::musicLines(statusMessage(), host().displayState(), c_.syncing);
}

std::optional<QString> MusicDriver::playLogKey(const PlayerState& shown) const
{
    // The key comes from the best identity there is: the ID, then a stored key, then the names.
    // Trimming and lower case make one track log under one key, so an ID of AB12 gives music:ab12.
    const QString id = Normalizer::extractMusicID(shown.url).value_or(QString()).trimmed().toLower();
    if (!id.isEmpty()) {
        return QStringLiteral("music:") + id;
    }
    if (std::optional<QString> stored = TrackKeyPolicy::storedKey(shown, u"music:")) {
        return stored;
    }
    return TrackKeyPolicy::metadataKey(shown, u"musicmeta:", TrackKeyPolicy::Title::cleaned);
}

std::optional<LyricsTrackContext> MusicDriver::lyricsContext(const PlayerState& shown, qint64) const
{
    return LyricsContextPolicy::displayContext(LyricsSource::appleMusic, shown, std::nullopt);
}

} // namespace larkspin
