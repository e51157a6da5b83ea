/*
 * Decides what one display state does to the active playlist, and builds the IDs and title keys by
 * which tracks are compared. decide() runs its checks in a fixed order where the first that
 * applies wins, handing idle states to decideIdle and doubtful tracks to decideMismatch. Time
 * enters only as ages, so the caller keeps the timestamps and carries out the action. Fallback
 * attempts and the exit reason travel in the same decision, because whether a track could be
 * started is known only to the caller.
 */
#include "sources/music/MusicPlaylistSyncPolicy.h"

#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"

namespace larkspin::MusicPlaylistSyncPolicy {

QString normalizedMusicTrackID(const QString& raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    // Trimming first lets a padded text match; 6 is the length of "music:". The match is
    // case-sensitive, so "Music:" would stay in the text.
    if (text.startsWith(QLatin1String("music:"))) {
        text = text.mid(6);
    }
    return Normalizer::normalizeMusicPersistentID(text);
}

std::optional<QString> canonicalTrackID(const Track& track)
{
    // This ID is returned just as the URL gives it, without passing through
    // normalizedMusicTrackID; startEnforced therefore normalises the index key again.
    if (std::optional<QString> id = Normalizer::extractMusicID(track.sourceURL)) {
        return id;
    }
    for (const QString* field : {&track.videoID, &track.id}) {
        QString normalized = normalizedMusicTrackID(*field);
        if (!normalized.isEmpty()) {
            return normalized;
        }
    }
    return std::nullopt;
}

QString indexKey(const Track& track)
{
    return canonicalTrackID(track).value_or(track.id).trimmed();
}

std::optional<QString> titleArtistKey(const QString& title, const QString& artist)
{
    const QString cleaned = TitleCleaner::clean(title).trimmed().toLower();
    if (cleaned.isEmpty()) {
        return std::nullopt;
    }
    // A cleaned title "Blue Sky" with artist " The Band " gives "blue sky|the band"; a missing
    // artist still gives a key, "blue sky|".
    return cleaned + QLatin1Char('|') + artist.trimmed().toLower();
}

bool isTransientPlaylist(const QString& playlistID)
{
    return playlistID.startsWith(QLatin1String("mix-")) || playlistID == QLatin1String("music-favorites")
        || playlistID == QLatin1String("favorites-music");
}

MusicRepeatMode normalizedRepeatMode(const QString& raw)
{
    const QString mode = raw.trimmed().toLower();
    if (mode == QLatin1String("all")) {
        return MusicRepeatMode::all;
    }
    if (mode == QLatin1String("one")) {
        return MusicRepeatMode::one;
    }
    return MusicRepeatMode::off;
}

bool isFollowedState(const QString& state)
{
    return state == QLatin1String("playing") || state == QLatin1String("paused") || state == QLatin1String("idle");
}

namespace {

SyncDecision act(SyncAction action, bool clearsPending = false)
{
    SyncDecision decision;
    decision.action = action;
    decision.clearsPending = clearsPending;
    return decision;
}

SyncDecision exitWith(const char* reason, bool clearsPending = false)
{
    return {SyncAction::exit, {}, QString::fromLatin1(reason), clearsPending};
}

// Next track first; the list or the track again only when repeat allows it.
SyncDecision enforceNextElseRepeat(MusicRepeatMode mode, const char* nextReason, const char* repeatReason,
                                   const char* exitReason, bool clearsPending = false)
{
    SyncDecision decision{SyncAction::enforce, {{Enforcement::next, QString::fromLatin1(nextReason)}},
                          QString::fromLatin1(exitReason), clearsPending};
    // With repeat all on the last track in order, the next attempt finds nothing and this second
    // one starts the list again.
    if (mode != MusicRepeatMode::off) {
        decision.attempts.append({Enforcement::repeat, QString::fromLatin1(repeatReason)});
    }
    return decision;
}

// With repeat off there is nothing to start again: straight to the exit.
SyncDecision repeatElseExit(MusicRepeatMode mode, const char* repeatReason, const char* exitReason,
                            bool clearsPending = false)
{
    if (mode == MusicRepeatMode::off) {
        return exitWith(exitReason, clearsPending);
    }
    return {SyncAction::enforce, {{Enforcement::repeat, QString::fromLatin1(repeatReason)}},
            QString::fromLatin1(exitReason), clearsPending};
}

SyncDecision decideIdle(const SyncInputs& in)
{
    // Comes before the pending and waiting checks, so a finished cycle repeats or exits on the
    // first idle update.
    if (in.cycleCompleted) {
        return repeatElseExit(in.repeatMode, "cycle-complete", "cycle-complete-idle");
    }
    // No idle wait starts inside the window. With a 2400 ms window and idle updates every 500 ms,
    // the wait starts at 2500, has age 500 at 3000, and acts at 3500 with age 1000.
    if (in.pendingSelection && in.pendingAge < in.pendingWindow) {
        return {};
    }
    if (!in.idleAge) {
        return act(SyncAction::startIdleWait);
    }
    // The limit is inclusive: an age of 949 ms keeps waiting, 950 acts.
    if (*in.idleAge >= kIdleAdvanceDelay) {
        return enforceNextElseRepeat(in.repeatMode, "idle-transition", "idle-transition-repeat", "idle-no-next");
    }
    return {};
}

// Every result passes clearsPending on, so an expired selection is dropped whichever branch is
// taken.
SyncDecision decideMismatch(const SyncInputs& in, bool clearsPending)
{
    if (in.cycleCompleted) {
        return repeatElseExit(in.repeatMode, "left-completed-repeat", "left-completed-playlist", clearsPending);
    }
    if (!in.mismatchAge) {
        return act(SyncAction::startMismatchWait, clearsPending);
    }
    // With the wait begun at 0 ms, an update at 1000 changes nothing and one at 2000 acts.
    if (*in.mismatchAge >= kMismatchDeactivateDelay) {
        return enforceNextElseRepeat(in.repeatMode, "mismatch-persisted", "mismatch-repeat", "mismatch-no-next",
                                     clearsPending);
    }
    return act(SyncAction::ignore, clearsPending);
}

} // namespace

SyncDecision decide(const SyncInputs& in)
{
    if (in.state == QLatin1String("idle")) {
        return decideIdle(in);
    }
    // Must precede the member check: another track of the list is a member too, and following it
    // would make it current and lose the track being repeated. It also precedes the pending
    // checks, so drift is enforced even inside the grace window.
    if (in.repeatMode == MusicRepeatMode::one && in.repeatOneDrift) {
        // Repeat one with a track in the list cannot fail to start it.
        SyncDecision decision = act(SyncAction::enforce);
        decision.attempts = {{Enforcement::repeat, QStringLiteral("repeat-one-drift")}};
        return decision;
    }
    if (in.member) {
        return act(SyncAction::follow);
    }
    bool clearsPending = false;
    if (in.pendingSelection) {
        // Tested before the window's age, so a track that arrives late, say after 2500 ms of a
        // 2400 ms window, still counts as landed.
        if (in.landedOnPending) {
            return act(SyncAction::landed);
        }
        if (in.pendingAge < in.pendingWindow) {
            return {};
        }
        clearsPending = true;
    }
    if (!in.hasCurrentID) {
        // Neither an ID nor a title: nothing to judge the track by.
        return in.hasCurrentKey ? decideMismatch(in, clearsPending) : act(SyncAction::ignore, clearsPending);
    }
    // A track the list may still hold under a form its index does not
    // show, or one of a list the app does not know as a playlist: wait
    // before acting rather than leave at once.
    if (!in.currentIDNormalizes || in.currentIDInIndex || in.transientPlaylist) {
        return decideMismatch(in, clearsPending);
    }
    // A known ID that the index of an ordinary playlist does not hold leaves at once, with no 1800
    // ms wait and whatever the repeat mode.
    return exitWith("left-active-playlist", clearsPending);
}

QString autoExitLine(const QString& exitReason, const QString& playlistID)
{
    QString what;
    if (exitReason == QLatin1String("cycle-complete-idle")) {
        what = QStringLiteral("idle after cycle completion ");
    } else if (exitReason == QLatin1String("idle-no-next")) {
        what = QStringLiteral("idle persisted and no next track for ");
    } else if (exitReason == QLatin1String("left-active-playlist")) {
        what = QStringLiteral("now playing left active playlist ");
    } else if (exitReason == QLatin1String("left-completed-playlist")) {
        what = QStringLiteral("now playing left completed playlist ");
    } else {
        // Takes "mismatch-no-next" and any reason not named above, so a new exit reason needs its
        // own branch to get its own wording.
        what = QStringLiteral("mismatch persisted and no next track for ");
    }
    return QStringLiteral("playlist context auto-exit: ") + what + playlistID;
}

} // namespace larkspin::MusicPlaylistSyncPolicy
