/*
 * Turns one reading of the Music app, polled or broadcast, into what the display shows. Both kinds
 * end in apply(), which screens the reading against the display, the expected selection and the
 * persistent ID last shown. A reading that fails this screening is dropped with a request for an
 * immediate refresh; one that passes goes to publish(), which picks a cover, settles a running
 * sync and sends either a full state or a light update. Broadcasts first take a fast path that
 * shows what it can before apply() has a chance to wait. The stages share the MusicContext:
 * signature, last track key and ID, switch deadline, cache and sync flags.
 */
#include "nowplaying/drivers/MusicReconciler.h"

#include "core/Normalizer.h"
#include "nowplaying/MusicIdentityPolicy.h"
#include "nowplaying/drivers/MusicArtworkChain.h"
#include "nowplaying/drivers/MusicContext.h"
#include "nowplaying/drivers/MusicSnapshotPolicy.h"
#include "nowplaying/drivers/MusicSync.h"
#include "nowplaying/drivers/MusicSyncPolicy.h"

#include <algorithm>
#include <chrono>

namespace larkspin {

namespace {

using namespace std::chrono_literals;
using MusicSyncPolicy::normalisedArtist;
using MusicSyncPolicy::normalisedTitle;

// The reading's title and artist name the same song as the display's.
bool sameAsShown(const QString& title, const QString& artist, const PlayerState& display)
{
    // The title decides: an empty one never matches, so a reading without metadata is not taken
    // for the song on display.
    const QString read = normalisedTitle(title);
    if (read.isEmpty() || read != normalisedTitle(display.track)) {
        return false;
    }
    const QString a = normalisedArtist(artist);
    const QString b = normalisedArtist(display.artist);
    // A missing artist on either side counts as a match, since partial readings may carry a title
    // alone.
    return a.isEmpty() || b.isEmpty() || a == b;
}

// The display plays near the end of a track longer than 15 s.
bool displayNearEnd(const PlayerState& display, double fromEnd, double fraction)
{
    // The later of the two thresholds counts. With 2.3 s and 0.9, a 200 s track is near its end
    // from 197.7 s (not 180), while a 20 s track is from 18 s (not 17.7).
    const double d = display.duration;
    return display.state == QLatin1String("playing") && d > 15
        && std::max(display.position, 0.0) >= std::max(d - fromEnd, d * fraction);
}

} // namespace

MusicReconciler::MusicReconciler(MusicContext& context, MusicSync& sync, MusicArtworkChain& artwork,
                                 LibraryArtwork libraryArtwork, CachedArtwork cachedArtwork)
    : c_(context),
      sync_(sync),
      artwork_(artwork),
      libraryArtwork_(std::move(libraryArtwork)),
      cachedArtwork_(std::move(cachedArtwork))
{
}

void MusicReconciler::applyRepeat(const QString& repeatText)
{
    // The incoming mode goes through applyReadingRepeat with the current hold and the time, so
    // what is shown afterwards need not be what the app just reported. The host is told only when
    // the shown mode really changed.
    const RepeatModeState incoming = MusicIdentityPolicy::normalizedRepeatMode(repeatText);
    const MusicSyncPolicy::RepeatHold before = c_.repeat;
    c_.repeat = MusicSyncPolicy::applyReadingRepeat(before, incoming, c_.now());
    if (c_.repeat.shown != before.shown) {
        c_.host->showRepeatMode(c_.repeat.shown);
    }
}

// The reading is taken by value because the coroutine can suspend in the metadata lookup and must
// not depend on the caller's copy. Without a generation, as for broadcasts, the reading is neither
// checked against newer polls nor recorded as one.
QCoro::Task<void> MusicReconciler::apply(MusicNowPlaying music, std::optional<int> generation)
{
    // A copy of the token, so that it can still be asked after the wait, when the driver and its
    // context may be gone.
    const std::stop_token life = c_.life;
    if (!c_.selected()) {
        co_return;
    }
    // Recorded before any wait: a later poll's reading supersedes this one.
    if (generation) {
        // Only strictly older generations are turned away: after 7 was applied, 6 is dropped and a
        // second reading of 7 still passes.
        if (*generation < c_.latestAppliedGeneration) {
            co_return;
        }
        c_.latestAppliedGeneration = *generation;
    }
    const bool playing = music.state == QLatin1String("playing");
    const QString mapped = playing               ? QStringLiteral("playing")
        : music.state == QLatin1String("paused") ? QStringLiteral("paused")
                                                 : QStringLiteral("idle");
    // Done ahead of the staleness checks, so the repeat mode follows even a reading whose track
    // data is dropped below.
    applyRepeat(music.repeatMode);

    const bool metadataEmpty = music.title.trimmed().isEmpty() && music.artist.trimmed().isEmpty()
        && music.album.trimmed().isEmpty();
    QString pid;
    // The cached ID stands in only when title, artist and album are all blank too. A reading that
    // has metadata but no ID keeps an empty pid, and the stale checks below rely on that.
    if (!music.persistentID.isEmpty()) {
        pid = Normalizer::normalizeMusicPersistentID(music.persistentID);
    } else if (metadataEmpty && c_.cache) {
        pid = c_.cache->persistentID.value_or(QString());
    }

    const PlayerState display = c_.host->displayState();
    const double position =
        MusicSnapshotPolicy::resolvedDisplayPosition(music.position, mapped, pid, music.title, music.artist, display);

    const QString displayPID = MusicSyncPolicy::displayMusicID(display);
    const QString lastPID = c_.lastPersistentID.value_or(QString()).trimmed();
    // An empty pid is never a change. Otherwise it is compared with both the displayed ID and the
    // last published one, and differing from either known one is enough.
    const bool pidChanged = !pid.isEmpty()
        && ((!displayPID.isEmpty() && pid != displayPID) || (!lastPID.isEmpty() && pid != lastPID));
    const double now = c_.now();

    if (pidChanged) {
        // The deadline is set once per new ID, and further readings with that ID don't extend it.
        // An ID first seen at second 100 with the old metadata may be held until 104, even if
        // polls repeat it at 101 and 102.
        if (c_.persistentSwitchDeadlinePID != pid) {
            c_.persistentSwitchDeadlinePID = pid;
            c_.persistentSwitchDeadline = now + 4.0;
        }
    } else {
        c_.persistentSwitchDeadlinePID.clear();
    }
    const bool sameMetadata = sameAsShown(music.title, music.artist, display);
    const bool staleAfterSwitch = pidChanged && sameMetadata && playing && c_.persistentSwitchDeadline > now;
    const bool matchesExpected = MusicSyncPolicy::matchesExpected(c_.expected, pid, normalisedTitle(music.title));
    // A sync with no expected state is waiting for another track, so the same song within its
    // first 2.2 s is suspected to be the old one.
    const bool trackChangeSync = c_.syncing && !c_.syncExpectedState && now - c_.syncStartedAt < 2.2 && sameMetadata;
    const bool trackChangeStale = trackChangeSync && pid.trimmed().isEmpty();

    // The app at the start of the next track still names the previous one.
    const bool autoAdvanceStale = c_.repeat.shown != RepeatModeState::one && sameMetadata && pid.trimmed().isEmpty()
        && playing && displayNearEnd(display, 2.3, 0.9) && (music.position <= 2.2 || trackChangeStale);
    // Until acceptReadingsUntil, readings that look stale are let through rather than dropped.
    if ((autoAdvanceStale || trackChangeStale) && !(now < c_.acceptReadingsUntil)) {
        const QString reason = trackChangeStale ? QStringLiteral("music-track-change-stale-metadata")
                                                : QStringLiteral("music-auto-advance-stale-metadata");
        c_.log(QStringLiteral("music stale metadata ignored reason=") + reason + QStringLiteral(" title=") + music.title
               + QStringLiteral(" artist=") + music.artist);
        sync_.triggerImmediateRefresh(reason, true);
        co_return;
    }

    const bool autoAdvanceEmpty = playing && metadataEmpty && displayNearEnd(display, 2.5, 0.92)
        && music.position <= 2.0;
    const bool titleEmpty = music.title.trimmed().isEmpty();
    // A lookup by ID is wanted when the title is blank around a track change, or when a new ID
    // still carries the old song's names. A reading that matches the expected selection needs
    // none.
    bool lookupNeeded = ((titleEmpty && (autoAdvanceEmpty || pidChanged)) || staleAfterSwitch) && !matchesExpected;
    // The deadline matters only while a new ID comes with old metadata. staleAfterSwitch was
    // computed above and keeps its value after this reset.
    if (!(pidChanged && sameMetadata)) {
        c_.persistentSwitchDeadline = 0;
        c_.persistentSwitchDeadlinePID.clear();
    }

    Working working{music.title, music.artist, music.album};
    bool fromCache = false;
    // A missing title is filled from the expected selection first, then from the cache, but the
    // cache is used only when no lookup is due: around a track change it could still name the
    // previous song.
    if (music.title.isEmpty()) {
        if (c_.expected && !c_.expected->title.trimmed().isEmpty()) {
            working.title = c_.expected->title;
            if (music.artist.trimmed().isEmpty()) {
                working.artist = c_.expected->artist;
            }
            if (music.album.trimmed().isEmpty()) {
                working.album = c_.expected->album;
            }
        } else if (!lookupNeeded) {
            if (c_.cache) {
                working = {c_.cache->title, c_.cache->artist, c_.cache->album};
            }
            fromCache = true;
        } else {
            lookupNeeded = true;
        }
    }

    if (!fromCache && lookupNeeded && !pid.isEmpty()) {
        const std::optional<MusicTrackMetadata> found = co_await c_.app.fetchTrackMetadataAsync(pid, 1000ms);
        // The order matters: life is tested first, because c_ may not be touched once the driver
        // is gone. The source may also have changed during the wait.
        if (life.stop_requested() || !c_.selected()) {
            co_return;
        }
        if (found && MusicSyncPolicy::fillFromMetadata(*found, working.title, working.artist, working.album)) {
            // Clearing the deadline lets the hold below accept this metadata even if it equals
            // what is shown, as with two recordings of one song under different IDs.
            c_.persistentSwitchDeadline = 0;
            c_.log(QStringLiteral("music switch metadata hydrated pid=") + pid + QStringLiteral(" title=")
                   + working.title);
        }
    }

    // Hold the display while the new ID still comes with the old metadata.
    const PlayerState& shown = c_.host->displayState();
    const bool workingTitleEmpty = working.title.trimmed().isEmpty();
    // Compared with the display as it is now, not with the copy taken before the lookup, since it
    // may have moved on meanwhile.
    const bool finalSame = sameAsShown(working.title, working.artist, shown);
    // Names that equal the shown song are held only until the deadline, so a real repeat of title
    // and artist gets through in the end. A blank title around a track change is held regardless
    // of the deadline.
    const bool held = !matchesExpected
        && ((!workingTitleEmpty && finalSame && pidChanged && playing && c_.persistentSwitchDeadline > now)
            || (workingTitleEmpty && (pidChanged || autoAdvanceEmpty || staleAfterSwitch)));
    if (held) {
        const QString reason = staleAfterSwitch ? QStringLiteral("auto-next-stale-metadata-after-pid")
            : pidChanged                        ? QStringLiteral("auto-next-pid-transition")
                                                : QStringLiteral("auto-next-metadata-transition");
        c_.log(QStringLiteral("music hold stale metadata reason=") + reason + QStringLiteral(" got=") + pid
               + QStringLiteral(" current=") + displayPID);
        sync_.triggerImmediateRefresh(reason, false);
        co_return;
    }

    // Uses a fresh time, as the lookup may have taken up to a second since `now` was read.
    const MusicSyncPolicy::ExpectedCheck check =
        MusicSyncPolicy::checkExpected(c_.expected, pid, working.title, working.artist, working.album, c_.now());
    if (!check.logLine.isEmpty()) {
        c_.log(check.logLine);
    }
    switch (check.outcome) {
    case MusicSyncPolicy::ExpectedCheck::Outcome::drop:
        sync_.triggerImmediateRefresh(check.refreshReason, false);
        co_return;
    case MusicSyncPolicy::ExpectedCheck::Outcome::clearAndGoOn:
        sync_.clearExpectedSelection();
        break;
    case MusicSyncPolicy::ExpectedCheck::Outcome::goOn:
        break;
    }
    publish(music, pid, mapped, position, working);
}

void MusicReconciler::publish(const MusicNowPlaying& music, const QString& persistentID, const QString& mappedState,
                              double position, const Working& working)
{
    const QString trackKey =
        MusicIdentityPolicy::musicTrackKey(persistentID, working.title, working.artist, working.album, music.duration);
    // The first reading, with no key recorded yet, is not a track change. The old track's timeout
    // and artwork are dropped before a cover is chosen for the new one.
    const bool trackChanged = c_.lastTrackKey && *c_.lastTrackKey != trackKey;
    if (trackChanged) {
        sync_.cancelNoArtworkTimeout();
        artwork_.forgetTrack();
    }
    const qint64 nowMs = c_.nowMs();
    const QString artURL = artworkFor(trackKey, persistentID, working);
    if (!artURL.isEmpty()) {
        sync_.cancelNoArtworkTimeout();
        c_.lastArtURL = artURL;
        c_.lastArtworkKey = QStringLiteral("music:") + trackKey;
    }
    if (!working.title.isEmpty()) {
        c_.saveCache(working.title, working.artist, working.album, artURL, persistentID);
    }
    // A sync expecting a state ends when that state is read or the track changes; one without an
    // expected state ends only on a track change. While "paused" is expected, a "playing" reading
    // of the same track leaves it running. This must precede filling in `pending` below, which
    // reads c_.syncing.
    if (c_.syncing) {
        if (c_.syncExpectedState) {
            if (*c_.syncExpectedState == mappedState || trackChanged) {
                sync_.end(trackChanged ? QStringLiteral("track-changed") : QStringLiteral("state-confirmed"));
            }
        } else if (trackChanged) {
            sync_.end(QStringLiteral("track-changed"));
        }
    }

    PlayerState state;
    state.track = working.title;
    state.artist = working.artist;
    state.album = working.album;
    state.state = mappedState;
    state.artURL = artURL;
    state.url = persistentID.isEmpty() ? QString() : QStringLiteral("music:") + persistentID;
    state.position = position;
    state.duration = music.duration;
    state.updated = nowMs;
    state.refreshURL = trackKey;
    state.pending = c_.syncing;
    state.metaLoading = artURL.isEmpty();

    // What the display shows once a reading still waiting lands: a light
    // update moves that, not what is on screen this moment.
    const PlayerState current = c_.display->upcoming();
    // A change of pending, or a cover arriving where one was still loading, calls for a full
    // publish even when the signature is unchanged.
    const bool forced = current.pending != state.pending || (!state.metaLoading && current.metaLoading);
    const QString signature = MusicSyncPolicy::signature(state);
    if (!c_.lastSignature || *c_.lastSignature != signature || forced) {
        c_.lastSignature = signature;
        // Key and ID are recorded only with a full publish; they are what the next reading's
        // change checks compare against.
        c_.lastTrackKey = trackKey;
        c_.lastPersistentID = persistentID.isEmpty() ? std::nullopt : std::optional<QString>(persistentID);
        c_.display->publish(state);
        if (state.metaLoading || trackChanged) {
            artwork_.updateMusicArtworkIfNeeded(working.title, working.artist, working.album, persistentID, trackKey,
                                                trackChanged);
        }
        c_.host->logPoll(QStringLiteral("music: ") + mappedState + QStringLiteral(" got=") + trackKey + QLatin1Char(' ')
                         + working.title + QStringLiteral(" — ") + working.artist);
        return;
    }
    if (std::optional<PlayerState> moved =
            MusicSyncPolicy::lightUpdate(current, state, music.state == QLatin1String("playing"), nowMs)) {
        c_.display->publish(*moved);
    }
    // An unchanged track still without a cover asks again on each such reading.
    if (state.metaLoading) {
        artwork_.updateMusicArtworkIfNeeded(working.title, working.artist, working.album, persistentID, trackKey,
                                            false);
    }
}

// The first source with a non-empty address wins: library by ID, artwork service by title and
// artist, the chain by track key, then the cache. Either callback may be unset and is tested
// before use. An empty result makes publish() mark the metadata as loading.
QString MusicReconciler::artworkFor(const QString& trackKey, const QString& persistentID, const Working& working)
{
    // A cover the library already extracted is shown with the reading
    // itself, before any lookup is started for it.
    if (libraryArtwork_ && !persistentID.isEmpty()) {
        if (std::optional<QString> url = libraryArtwork_(persistentID); url && !url->isEmpty()) {
            return *url;
        }
    }
    if (cachedArtwork_ && !working.title.isEmpty()) {
        if (std::optional<QString> url = cachedArtwork_(working.title, working.artist); url && !url->isEmpty()) {
            return *url;
        }
    }
    if (QString known = artwork_.musicArtworkFor(trackKey); !known.isEmpty()) {
        return known;
    }
    // The cache holds a single track, so its cover counts only if title and artist are exactly
    // equal.
    if (c_.cache && c_.cache->title == working.title && c_.cache->artist == working.artist
        && !c_.cache->artURL.isEmpty()) {
        return c_.cache->artURL;
    }
    return {};
}

// ---------------------------------------------------------------- player-info broadcasts

void MusicReconciler::handlePlayerInfo(const std::optional<QVariantMap>& userInfo)
{
    // During a sync a broadcast is still recorded when Music is not selected; applyFastPath() and
    // apply() each check the selection again before touching the display.
    if (!c_.selected() && !c_.syncing) {
        return;
    }
    std::optional<MusicNowPlaying> reading =
        MusicSnapshotPolicy::musicSnapshotFromPlayerInfo(userInfo, c_.repeat.shown);
    if (!reading) {
        sync_.triggerImmediateRefresh(QStringLiteral("music-player-info-empty"), true);
        return;
    }
    if (c_.engineActive()) {
        // The same three conditions as the probe in pollMusicKitState(): the app plays, the in-app
        // player has been active for at least 1500 ms, and the songs differ. A broadcast 900 ms
        // after activation is ignored. Keep both places in step.
        const bool takesOver = reading->state == QLatin1String("playing")
            && c_.msSince(c_.engine->activatedAt()) >= 1500
            && !MusicIdentityPolicy::sameSong(reading->title, c_.engine->currentTitle());
        if (!takesOver) {
            return;
        }
        c_.engine->yield(QStringLiteral("music-app-player-info-playing"));
        // With no signature to match, this reading is published in full in place of the in-app
        // player's song.
        c_.lastSignature.reset();
    }
    const double now = c_.now();
    if (MusicSnapshotPolicy::isStalePlayerInfo(*reading, c_.host->displayState(), c_.syncFacts(), now)) {
        c_.log(QStringLiteral("music player-info stale ignored state=") + reading->state + QStringLiteral(" title=")
               + reading->title);
        sync_.triggerImmediateRefresh(QStringLiteral("music-player-info-stale"), true);
        return;
    }
    c_.lastSnapshot = *reading;
    c_.lastSnapshotTime = now;
    // Only a broadcast with metadata opens a new 2.5 s window. One with a title at second 50 sets
    // 52.5; a bare one at 51 keeps 52.5 instead of extending or clearing it.
    const double overrideUntil = MusicIdentityPolicy::musicSnapshotHasMetadata(*reading)
        ? now + 2.5
        : (c_.lastPlayerInfo ? c_.lastPlayerInfo->overrideUntil : 0);
    c_.lastPlayerInfo = MusicSnapshotPolicy::RecentPlayerInfo{*reading, now, overrideUntil};
    c_.log(QStringLiteral("music player-info event state=") + reading->state + QStringLiteral(" pid=")
           + reading->persistentID.trimmed() + QStringLiteral(" title=") + reading->title.trimmed());
    // The reading is copied into the task, as the local one ends with this call.
    c_.host->run([this, reading = *reading](std::stop_token alive) { return applyPlayerInfo(reading, alive); });
}

QCoro::Task<void> MusicReconciler::applyPlayerInfo(MusicNowPlaying reading, std::stop_token alive)
{
    // Runs before apply(), which may wait up to a second for a metadata lookup.
    applyFastPath(reading);
    co_await apply(reading, std::nullopt);
    // The task may have been stopped while apply() waited, so this is checked before sync_ is
    // used.
    if (alive.stop_requested()) {
        co_return;
    }
    if (reading.title.trimmed().isEmpty()) {
        sync_.triggerImmediateRefresh(QStringLiteral("music-player-info-no-title"), true);
    }
}

void MusicReconciler::applyFastPath(const MusicNowPlaying& reading)
{
    // Another source's display is never touched, even during a sync.
    if (!c_.selected()) {
        return;
    }
    if (std::optional<PlayerState> state =
            MusicSnapshotPolicy::fastPathState(reading, c_.host->displayState(), c_.syncing, c_.nowMs())) {
        c_.display->showAndCarry(*state);
        // What was just shown did not come from publish(), so the old signature no longer
        // describes the display. Without the reset, a following reading with that signature could
        // be reduced to a light update.
        c_.lastSignature.reset();
    }
}

} // namespace larkspin
