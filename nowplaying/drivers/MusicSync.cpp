/*
 * Bridges the gap between a command sent to the Music app and the readings that confirm it. A sync
 * marks the display pending and runs a few polls beside a time limit; end() stops both, clears the
 * marks and starts the follow-up that MusicSyncPolicy::syncEnd picks. Choosing a track adds an
 * expectation, an optimistic display, an artwork timer and a burst of polls on top of a sync. The
 * state lives in the shared MusicContext and can change during a wait, so the coroutines check it
 * again after resuming: work in a task slot watches its stop token, and work handed to the host
 * also compares the switch generation.
 */
#include "nowplaying/drivers/MusicSync.h"

#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/MusicIdentityPolicy.h"
#include "sources/music/MusicScripts.h"
#include "nowplaying/drivers/MusicContext.h"
#include "sources/music/MusicToggleResult.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace larkspin {

namespace {

using namespace std::chrono_literals;

// These are gaps, not offsets from the start: the polls begin no sooner than 180, 500, 950 and
// 1450 ms after begin(), later still by the time the earlier polls took. end() cancels whatever is
// left of them.
constexpr std::array<Clock::Duration, 4> kSyncPollDelays{180ms, 320ms, 450ms, 500ms};
// Gaps again: a full burst polls at 0, 180, 440, 780, 1240, 1860, 2660 and 3640 ms at the
// earliest.
constexpr std::array<Clock::Duration, 8> kRefreshDelays{0ms, 180ms, 260ms, 340ms, 460ms, 620ms, 800ms, 980ms};
constexpr Clock::Duration kReadingTimeout = 2000ms;

Clock::Duration secondsToDuration(double seconds)
{
    // The result is a raw tick count, so this relies on Clock::Duration counting milliseconds.
    // Adding 0.5 before the truncating cast rounds to the nearest one: 1.2 s gives 1200.5, cut to
    // 1200.
    return Clock::Duration(static_cast<Clock::Duration::rep>(seconds * 1000.0 + 0.5));
}

} // namespace

MusicSync::MusicSync(MusicContext& context) : c_(context) {}

// Stops the timers held in slots but leaves the flags in the context as they are. toggleFollowUp
// and playOnce run through the host instead and stop by their own token and the switch generation.
void MusicSync::cancelAll()
{
    syncPollTask_.cancel();
    syncTimeoutTask_.cancel();
    selectionRefreshTask_.cancel();
    noArtworkTimeoutTask_.cancel();
    retargetRelease_.cancel();
}

// ---------------------------------------------------------------- the sync

void MusicSync::begin(std::optional<QString> expectedState, const QString& reason, bool expectsTrackChange)
{
    c_.syncing = true;
    c_.syncExpectedState = std::move(expectedState);
    c_.syncStartedAt = c_.now();
    c_.lastSignature.reset();
    syncPollTask_.cancel();
    syncTimeoutTask_.cancel();

    PlayerState state = c_.host->displayState();
    state.pending = true;
    if (expectsTrackChange) {
        state.metaLoading = true;
    }
    c_.display->showAndCarry(state);
    c_.host->log(QStringLiteral("music sync start reason=") + reason, QStringLiteral("nowplaying"));

    // Started last, once the sync's fields are set: kickPolls gives up after a poll that finds
    // `syncing` false. Replacing the slots means a restarted sync gets its full time limit again.
    syncTimeoutTask_.replace([this](std::stop_token token) { return timeoutTask(token); });
    syncPollTask_.replace([this](std::stop_token token) { return kickPolls(token); });
}

void MusicSync::end(const QString& reason)
{
    if (!c_.syncing) {
        return;
    }
    // Decided before anything below is reset, because the choice depends on the expected state and
    // on the display as the sync leaves it.
    const MusicSyncPolicy::SyncEnd effects =
        MusicSyncPolicy::syncEnd(reason, c_.syncExpectedState, c_.host->displayState());
    if (effects.skipSettle) {
        // max() keeps a longer acceptance window that is already open from being cut down to two
        // seconds.
        c_.acceptReadingsUntil = std::max(c_.acceptReadingsUntil, c_.now() + 2.0);
        triggerImmediateRefresh(QStringLiteral("music-skip-settle"), true);
    }
    if (effects.playOnce) {
        // Taken now, so that playOnce can tell later whether the user left the Music source in the
        // meantime. It runs through the host, since the sync's own slots are cancelled a few lines
        // down.
        const int generation = c_.switchGeneration;
        c_.host->run([this, generation](std::stop_token alive) { return playOnce(alive, generation); });
    }
    c_.syncing = false;
    c_.syncExpectedState.reset();
    c_.syncStartedAt = 0;
    syncPollTask_.cancel();
    syncTimeoutTask_.cancel();
    c_.lastSignature.reset();

    const PlayerState& display = c_.host->displayState();
    // Publishes only when a mark has to go. A loading mark that this reason does not clear stays,
    // even when the pending mark is removed.
    if (display.pending || (effects.clearsLoading && display.metaLoading)) {
        PlayerState state = display;
        state.pending = false;
        if (effects.clearsLoading) {
            state.metaLoading = false;
        }
        c_.display->showAndCarry(state);
    }
    c_.host->log(QStringLiteral("music sync end reason=") + reason, QStringLiteral("nowplaying"));
}

QCoro::Task<void> MusicSync::timeoutTask(std::stop_token token)
{
    if (!co_await c_.host->clock().sleep(secondsToDuration(syncTimeout), token) || token.stop_requested()) {
        co_return;
    }
    if (c_.syncing) {
        // end() cancels the slot this coroutine runs in, so nothing may follow the call.
        end(QStringLiteral("timeout"));
    }
}

QCoro::Task<void> MusicSync::kickPolls(std::stop_token token)
{
    for (std::size_t i = 0; i < kSyncPollDelays.size(); ++i) {
        if (!co_await c_.host->clock().sleep(kSyncPollDelays[i], token) || token.stop_requested()) {
            co_return;
        }
        if (!c_.selected()) {
            co_return;
        }
        co_await c_.poll();
        // The poll itself may have ended the sync, or a new begin() may have replaced this task
        // while it was suspended. Either way the remaining polls are no longer wanted.
        if (token.stop_requested() || !c_.syncing) {
            co_return;
        }
    }
}

// ---------------------------------------------------------------- immediate polls

void MusicSync::triggerImmediateRefresh(const QString& reason, bool aggressive)
{
    selectionRefreshTask_.replace(
        [this, reason, aggressive](std::stop_token token) { return refreshBurst(token, reason, aggressive); });
}

// `reason` is taken by value so that it lives in the coroutine frame; a reference could dangle
// after the first suspension.
QCoro::Task<void> MusicSync::refreshBurst(std::stop_token token, QString reason, bool aggressive)
{
    // The burst starts on the next turn: a poll inside it may ask for a new
    // burst, which then replaces this one instead of nesting in it.
    if (!co_await c_.host->clock().sleep(Clock::Duration(0), token) || token.stop_requested() || !c_.selected()) {
        co_return;
    }
    // Reasons naming an automatic track change count as aggressive even when the caller passed
    // false, so the burst runs its full length without an expected selection.
    const bool effective = aggressive || reason.contains(u"auto-next") || reason.contains(u"track-ending");
    c_.log(QStringLiteral("music refresh start reason=") + reason + QStringLiteral(" aggressive=")
           + (effective ? QStringLiteral("true") : QStringLiteral("false")));
    for (std::size_t i = 0; i < kRefreshDelays.size(); ++i) {
        if (kRefreshDelays[i] > Clock::Duration(0)) {
            if (!co_await c_.host->clock().sleep(kRefreshDelays[i], token) || token.stop_requested()) {
                co_return;
            }
        }
        if (!c_.selected()) {
            co_return;
        }
        co_await c_.poll();
        if (token.stop_requested()) {
            co_return;
        }
        // A burst that is not aggressive makes at least two polls. With nothing expected it polls
        // at 0 and 180 ms and stops at index 1; with a selection still expected it goes on through
        // the list.
        if (!effective && i >= 1 && !c_.expected) {
            co_return;
        }
    }
}

// ---------------------------------------------------------------- the chosen track

void MusicSync::registerExpectedSelection(const QString& persistentID, const QString& title, const QString& artist,
                                          const std::optional<QString>& album, const std::optional<QString>& artworkURL,
                                          const QString& reason)
{
    const QString pid = Normalizer::normalizeMusicPersistentID(persistentID.trimmed());
    const QString t = TitleCleaner::clean(title).trimmed();
    const QString a = artist.trimmed();
    const QString al = album.value_or(QString()).trimmed();
    const QString key = MusicIdentityPolicy::musicSelectionKey(pid, t, a, al);
    // Without a key no reading could be measured against the selection, so the call leaves both
    // the display and a running sync untouched.
    if (key.isEmpty()) {
        return;
    }
    c_.expected = MusicSyncPolicy::ExpectedSelection{key, c_.now(), t, a, al, pid};
    c_.log(QStringLiteral("music selection expected key=") + key + QStringLiteral(" reason=") + reason
           + QStringLiteral(" title=") + t);
    // Passing no expected state marks this as a track change, so a time-out leads to a fresh burst
    // of polls and not to a second play command. The display is read again afterwards because
    // begin() has just changed it.
    begin(std::nullopt, QStringLiteral("selection-") + reason, true);

    PlayerState state = c_.host->displayState();
    // Parts the caller left empty keep what the display already shows. A title that cleaning
    // reduces to nothing falls back to the raw trimmed one.
    if (!t.isEmpty()) {
        state.track = t;
    } else if (!title.trimmed().isEmpty()) {
        state.track = title.trimmed();
    }
    if (!a.isEmpty()) {
        state.artist = a;
    }
    if (!al.isEmpty()) {
        state.album = al;
    }
    if (!pid.isEmpty()) {
        state.url = QStringLiteral("music:") + pid;
    }
    // Built from the merged state and not from the arguments, so the key describes what is on
    // screen. The artwork timer below is given the same key to recognise its track by.
    state.refreshURL = MusicIdentityPolicy::musicTrackKey(pid, state.track, state.artist, state.album, 0);
    const QString art = artworkURL.value_or(QString()).trimmed();
    if (!art.isEmpty()) {
        state.artURL = art;
    }
    state.pending = true;
    state.metaLoading = true;
    state.updated = c_.nowMs();
    updateOptimistically(state);
    if (art.isEmpty()) {
        scheduleNoArtworkTimeout(state.refreshURL, 2.2);
    }
    triggerImmediateRefresh(reason, false);
}

void MusicSync::clearExpectedSelection()
{
    // A poll inside the burst may lead here; the burst then sees its stop request once that poll
    // returns and ends.
    c_.expected.reset();
    selectionRefreshTask_.cancel();
}

void MusicSync::updateOptimistically(const PlayerState& state)
{
    c_.display->showAndCarry(state);
    c_.lastSignature.reset();
}

// ---------------------------------------------------------------- no artwork

void MusicSync::scheduleNoArtworkTimeout(const QString& trackKey, double timeout)
{
    // Cancelled before the key is checked, so a blank key still removes the timer of the previous
    // track.
    noArtworkTimeoutTask_.cancel();
    if (trackKey.trimmed().isEmpty()) {
        return;
    }
    noArtworkTimeoutTask_.replace(
        [this, trackKey, timeout](std::stop_token token) { return noArtworkTimeout(token, trackKey, timeout); });
}

void MusicSync::cancelNoArtworkTimeout()
{
    noArtworkTimeoutTask_.cancel();
}

QCoro::Task<void> MusicSync::noArtworkTimeout(std::stop_token token, QString trackKey, double timeout)
{
    // Waits at least 0.4 s: a timeout of 0.1 becomes 400 ms, while the 2.2 used for a chosen track
    // gives 2200 ms.
    if (!co_await c_.host->clock().sleep(secondsToDuration(std::max(timeout, 0.4)), token) || token.stop_requested()) {
        co_return;
    }
    if (!c_.selected() || !c_.matchesCurrentMusicTrackKey(trackKey)) {
        co_return;
    }
    const PlayerState& display = c_.host->displayState();
    // Artwork that arrived by either route, or a loading mark already gone, means there is nothing
    // left to replace.
    if (!display.artURL.trimmed().isEmpty() || !display.artPath.trimmed().isEmpty() || !display.metaLoading) {
        co_return;
    }
    // At once, and in place of a reading of this track still waiting, whose
    // loading look would otherwise come back when it lands.
    PlayerState state = c_.currentOrPendingState(trackKey);
    state.artPath = QLatin1String(DriverHost::artworkClearMarker);
    state.metaLoading = false;
    c_.display->showAndCarry(state);
    c_.log(QStringLiteral("music artwork timeout key=") + trackKey.trimmed() + QStringLiteral("; showing placeholder"));
}

// ---------------------------------------------------------------- play/pause follow-ups

bool MusicSync::stillOurs(const std::stop_token& alive, int switchGeneration) const
{
    // Every leave and entry raises the generation: an equal one means the
    // stay this work began in goes on.
    return !alive.stop_requested() && c_.switchGeneration == switchGeneration;
}

void MusicSync::followToggle()
{
    // Read before the task starts, so leaving the Music source while the app is still answering
    // makes the follow-up stale.
    const int generation = c_.switchGeneration;
    c_.host->run([this, generation](std::stop_token alive) { return toggleFollowUp(alive, generation); });
}

QCoro::Task<void> MusicSync::toggleFollowUp(std::stop_token alive, int switchGeneration)
{
    const MusicToggleResult result = co_await c_.app.togglePlayPause();
    if (!stillOurs(alive, switchGeneration)) {
        co_return;
    }
    switch (result) {
    case MusicToggleResult::playing:
    // The sync is left running here; end() is called only on the outcomes below that cannot be
    // continued.
    case MusicToggleResult::paused:
        co_return;
    case MusicToggleResult::noContext:
        end(QStringLiteral("no-context"));
        c_.host->showTransientStatus(StatusDisplay{QStringLiteral("Nothing playing in Music"),
                                                   QStringLiteral("Pick a song, or play in Music"), std::nullopt,
                                                   false});
        co_return;
    case MusicToggleResult::notRunning:
    case MusicToggleResult::failed:
        break;
    }
    const PlayerState& display = c_.host->displayState();
    const QString id = MusicSyncPolicy::displayMusicID(display);
    // Playing the remembered track needs its ID, and the flag limits this to one attempt: a second
    // failure within 1.5 s ends the sync and does not send the track again.
    if (id.isEmpty() || c_.toggleRetargeted) {
        end(QStringLiteral("toggle-failed"));
        co_return;
    }
    c_.toggleRetargeted = true;
    c_.log(QStringLiteral("music toggle failed: re-targeting remembered track once"));
    // The sync is not ended here, so its time limit still applies to the track just requested.
    c_.app.playTrack(id, display.track, display.artist);
    retargetRelease_.replace([this](std::stop_token token) { return releaseRetarget(token); });
}

QCoro::Task<void> MusicSync::releaseRetarget(std::stop_token token)
{
    if (!co_await c_.host->clock().sleep(1500ms, token) || token.stop_requested()) {
        co_return;
    }
    c_.toggleRetargeted = false;
}

QCoro::Task<void> MusicSync::playOnce(std::stop_token alive, int switchGeneration)
{
    const std::optional<MusicNowPlaying> first = co_await c_.app.fetchNowPlayingAsync(kReadingTimeout);
    if (!stillOurs(alive, switchGeneration)) {
        co_return;
    }
    const QString remembered = MusicSyncPolicy::displayMusicID(c_.host->displayState());
    // The empty check matters because two missing IDs would otherwise compare equal. Both sides
    // are normalised so that a difference in notation does not hide a match.
    if (first && first->state == QLatin1String("paused") && !remembered.isEmpty()
        && Normalizer::normalizeMusicPersistentID(first->persistentID)
            == Normalizer::normalizeMusicPersistentID(remembered)) {
        c_.log(QStringLiteral("music sync: re-targeted track landed paused, sending play once"));
        c_.app.ensureMusicRunning();
        c_.app.runAppleScriptAsync(MusicScripts::resume());
        // The result of the sleep can be ignored, as stillOurs() reads the same token right after
        // it.
        co_await c_.host->clock().sleep(900ms, alive);
        if (!stillOurs(alive, switchGeneration)) {
            co_return;
        }
        const std::optional<MusicNowPlaying> second = co_await c_.app.fetchNowPlayingAsync(kReadingTimeout);
        if (!stillOurs(alive, switchGeneration)) {
            co_return;
        }
        if (second && second->state == QLatin1String("playing")) {
            co_return;
        }
    }
    if (first && first->state == QLatin1String("playing")) {
        co_return;
    }
    // Reached when the first reading was missing, was neither playing nor this paused track, or
    // when the resume did not take. The display has the last word, since another poll may have
    // shown playback by now.
    if (c_.host->displayState().state != QLatin1String("playing")) {
        c_.host->showTransientStatus(StatusDisplay{QStringLiteral("Music didn't start"),
                                                   QStringLiteral("Check the Music app"), std::nullopt, false});
    }
}

// ---------------------------------------------------------------- display helpers

void MusicSync::markAutoAdvancePending(double position, double duration)
{
    // The state is a snapshot taken now and published on the next turn, if Music is still selected
    // then.
    const PlayerState state =
        MusicSyncPolicy::autoAdvancePending(c_.host->displayState(), position, duration, c_.nowMs());
    c_.host->after(Clock::Duration(0), [this, state] {
        if (c_.selected()) {
            c_.display->publish(state);
        }
    });
}

PlayerState MusicSync::fallbackState() const
{
    // With another source selected, the cached Music track must not replace what that source
    // shows.
    if (!c_.selected()) {
        return c_.host->displayState();
    }
    return MusicSyncPolicy::fallbackState(c_.host->displayState(), c_.cache, c_.syncing);
}

} // namespace larkspin
