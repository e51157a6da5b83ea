/*
 * Carries each displayed state of the Music app into the active playlist. syncWithPlayback gathers
 * facts into a SyncInputs, decide() picks an action from them, and the switch carries it out:
 * following the track, starting or continuing a wait, starting a track through hooks_.play, or
 * leaving the context. The waits are only timestamps compared on a later update, so nothing
 * happens here until another state arrives. A pending selection, armed as a track is asked for,
 * lets decide() hold back while the app catches up.
 */
#include "sources/music/MusicPlaylistSession.h"

#include "core/Normalizer.h"
#include "core/PlayerState.h"
#include "sources/music/MusicPlaylistSyncPolicy.h"

namespace larkspin {

using namespace MusicPlaylistSyncPolicy;

// What one display state says about the player's track, read against the
// active playlist's membership.
struct MusicPlaylistSession::PlayerReading {
    QString currentID; // empty when the state names no Music ID
    // Filled only when the ID is not a member, so an empty key does not mean that the state had no
    // title.
    std::optional<QString> currentKey;
    bool inIDs = false;
    bool inKeys = false;
};

// Arms the pending selection before calling the play hook, so a state that arrives while the hook
// runs already finds it. An empty target would count as no pending selection in syncWithPlayback.
void MusicPlaylistSession::startEnforced(const Track& track, const Playlist& playlist, std::optional<qsizetype> index,
                                         const QString& what, const QString& reason)
{
    const QString target = normalizedMusicTrackID(indexKey(track));
    pendingTrackID_ = target;
    pendingAt_ = clock_.now();
    pendingWindow_ = kEnforcedGraceWindow;
    hooks_.musicLog(QStringLiteral("playlist %1 reason=%2 playlist=%3 target=%4").arg(what, reason, playlist.id, target));
    hooks_.play(track, playlist, index);
}

// Returns false with repeat off or when no track context is found, which lets the caller go on to
// its next attempt or to the exit.
bool MusicPlaylistSession::enforceRepeatContinuation(const Playlist& playlist, MusicRepeatMode mode,
                                                     const QString& reason)
{
    std::optional<std::pair<Track, qsizetype>> context;
    if (mode == MusicRepeatMode::all) {
        context = restartTrackContext(playlist);
    } else if (mode == MusicRepeatMode::one) {
        context = currentTrackContext(playlist);
    }
    if (!context) {
        return false;
    }
    startEnforced(context->first, playlist, context->second,
                  mode == MusicRepeatMode::all ? QStringLiteral("repeat-all") : QStringLiteral("repeat-one"), reason);
    return true;
}

bool MusicPlaylistSession::enforceNextTrack(const Playlist& playlist, const QString& reason)
{
    // advance() already makes the track current, so the active track runs ahead of the player
    // until the app reports it.
    const std::optional<Track> next = advance(playlist, 1);
    if (!next) {
        return false;
    }
    startEnforced(*next, playlist, std::nullopt, QStringLiteral("enforce-next"), reason);
    return true;
}

// Needs in.pendingSelection set beforehand, since that decides whether landedOnPending is worked
// out at all.
MusicPlaylistSession::PlayerReading MusicPlaylistSession::readPlayer(const PlayerState& state,
                                                                     const Playlist& playlist, SyncInputs& in)
{
    PlayerReading reading;
    reading.currentID = Normalizer::extractMusicID(state.url).value_or(QString()).trimmed();
    reading.inIDs = !reading.currentID.isEmpty() && memberIDs_.contains(reading.currentID);
    // Cleaning the title is the dearest step of an update: a track the list
    // holds by its ID does not need it.
    if (!reading.inIDs) {
        reading.currentKey = titleArtistKey(state.track, state.artist);
        reading.inKeys = reading.currentKey && memberKeys_.contains(*reading.currentKey);
    }
    const PlaylistTrackIDIndex& index = trackIDIndex(playlist);
    const QString currentNormalized = normalizedMusicTrackID(reading.currentID);
    const QString activeNormalized = normalizedMusicTrackID(activeTrackIdText());
    in.hasCurrentID = !reading.currentID.isEmpty();
    in.currentIDNormalizes = !currentNormalized.isEmpty();
    in.hasCurrentKey = reading.currentKey.has_value();
    in.member = reading.inIDs || reading.inKeys;
    // Both sides are normalised, so padding or a leading "music:" on one of them is not drift, and
    // an unknown ID on either side never is.
    in.repeatOneDrift = !activeNormalized.isEmpty() && !currentNormalized.isEmpty() && activeNormalized != currentNormalized;
    in.currentIDInIndex = index.holdsNormalized(currentNormalized);
    in.transientPlaylist = isTransientPlaylist(playlist.id);
    // decide() never reads landedOnPending for a member, so the lookup is spared there.
    if (in.pendingSelection && !in.member) {
        const std::optional<QString> matching = reading.currentKey ? index.matchingTrackID(*reading.currentKey) : std::nullopt;
        in.landedOnPending = reading.currentID == pendingTrackID_
            || (matching && normalizedMusicTrackID(*matching) == pendingTrackID_);
    }
    return reading;
}

// The player's own ID wins; the title key only finds the playlist's ID when the state has none. If
// neither gives an ID the active track stays, but the mismatch wait and pending selection still
// end. The cycle is checked last so that it sees the visit just marked.
void MusicPlaylistSession::follow(const PlayerReading& reading, const Playlist& playlist)
{
    std::optional<QString> id;
    if (!reading.currentID.isEmpty()) {
        id = reading.currentID;
    } else if (reading.currentKey) {
        id = trackIDIndex(playlist).matchingTrackID(*reading.currentKey);
    }
    if (id && !id->isEmpty()) {
        setActiveTrackId(*id);
        markTrackVisited(*id, playlist);
    }
    mismatchSince_.reset();
    clearPendingSelection();
    updateCycleCompletion(playlist);
}

void MusicPlaylistSession::autoExit(const QString& reason)
{
    // Logged first, because the line names the active playlist that the next call leaves.
    hooks_.musicLog(autoExitLine(reason, activePlaylistIdText()));
    deactivatePlayback(reason);
}

void MusicPlaylistSession::syncWithPlayback(const PlayerState& state, PlaybackSource playbackSource,
                                            const QString& repeatModeRaw)
{
    // Returning here leaves the waits and the pending selection as they are, so an earlier idle
    // wait keeps its start time.
    if (playbackSource != PlaybackSource::music || !activePlaylistId_ || !isFollowedState(state.state)) {
        return;
    }
    const std::optional<Playlist> playlist = activePlaylist();
    if (!playlist || playlist->items.isEmpty()) {
        return;
    }
    const Clock::TimePoint now = clock_.now();
    if (memberIDs_.isEmpty() && memberKeys_.isEmpty()) {
        rebuildActivePlaylistMembership(*playlist);
    }

    SyncInputs in;
    in.state = state.state;
    in.repeatMode = normalizedRepeatMode(repeatModeRaw);
    in.cycleCompleted = cycleCompleted_;
    in.pendingSelection = !pendingTrackID_.isEmpty();
    // Without a pending selection this age means nothing; decide() reads it only when there is
    // one.
    in.pendingAge = std::chrono::duration_cast<Duration>(now - pendingAt_);
    in.pendingWindow = pendingWindow_;
    if (idleSince_) {
        in.idleAge = std::chrono::duration_cast<Duration>(now - *idleSince_);
    }
    if (mismatchSince_) {
        in.mismatchAge = std::chrono::duration_cast<Duration>(now - *mismatchSince_);
    }
    PlayerReading reading;
    // An idle state is judged without its track, so the track inputs keep their defaults. Playing
    // or paused ends the idle wait: idle at 0 ms, playing at 500 and idle at 600 makes the advance
    // due from 1550, not 950.
    if (in.state != QLatin1String("idle")) {
        idleSince_.reset();
        reading = readPlayer(state, *playlist, in);
    }

    const SyncDecision decision = decide(in);
    // Must come before the switch: an enforcement arms a new pending selection, which clearing
    // afterwards would wipe out.
    if (decision.clearsPending) {
        clearPendingSelection();
    }
    switch (decision.action) {
    case SyncAction::ignore:
        return;
    case SyncAction::startIdleWait:
        idleSince_ = now;
        return;
    case SyncAction::follow:
        follow(reading, *playlist);
        return;
    // The track asked for is playing though membership did not recognise it, so the active track
    // is left as it is.
    case SyncAction::landed:
        clearPendingSelection();
        mismatchSince_.reset();
        return;
    case SyncAction::startMismatchWait:
        mismatchSince_ = now;
        hooks_.musicLog(QStringLiteral("playlist mismatch detected for %1; waiting for stabilization")
                            .arg(activePlaylistIdText()));
        return;
    case SyncAction::enforce:
        for (const Attempt& attempt : decision.attempts) {
            const bool started = attempt.kind == Enforcement::next
                ? enforceNextTrack(*playlist, attempt.reason)
                : enforceRepeatContinuation(*playlist, in.repeatMode, attempt.reason);
            if (started) {
                // The new track gets fresh waits; an old start time would make the next idle or
                // mismatch look overdue.
                idleSince_.reset();
                mismatchSince_.reset();
                return;
            }
        }
        // A repeat-one drift carries no exit reason, so the context survives when its attempt
        // starts nothing.
        if (!decision.exitReason.isEmpty()) {
            autoExit(decision.exitReason);
        }
        return;
    case SyncAction::exit:
        autoExit(decision.exitReason);
        return;
    }
}

} // namespace larkspin
