/*
 * Keeps which playlist and which of its tracks are active, and works out the track that follows.
 * activate() starts a run and deactivate() ends it; in between, advance() and
 * restartTrackForRepeat() move it through setTrack(). The run refers to its playlist by id and
 * looks it up in the lists when needed, so currentTrackIndex() has to find the active track again
 * in whatever copy it is given.
 */
#include "library/PlaylistRun.h"

#include "library/PlaylistLists.h"

namespace larkspin {

using PlaylistRunPolicy::queueTrackIdentifier;

PlaylistRun::PlaylistRun(Dependencies deps, QObject* parent)
    : QObject(parent)
    , deps_(std::move(deps))
{
}

qsizetype PlaylistRun::randomBelow(qsizetype bound) const
{
    const qsizetype drawn = deps_.random(bound);
    // A random source that strays outside the range must not index past the list.
    return drawn >= 0 && drawn < bound ? drawn : 0;
}


void PlaylistRun::setCurrent(std::optional<QString> playlistID, std::optional<QString> trackID)
{
    if (playlistID == run_.activePlaylistId && trackID == run_.activeTrackId) {
        return;
    }
    run_.activePlaylistId = std::move(playlistID);
    run_.activeTrackId = std::move(trackID);
    emit runChanged();
}

void PlaylistRun::setTrack(std::optional<qsizetype> index, const Track& track)
{
    // Set before setCurrent(), so listeners of runChanged already find the new index. A move
    // between two entries with the same identifier changes the index without a signal.
    run_.activeTrackIndex = index;
    setCurrent(run_.activePlaylistId, queueTrackIdentifier(track));
}

void PlaylistRun::setShuffleEnabled(bool on)
{
    if (on == shuffle_) {
        return;
    }
    shuffle_ = on;
    emit shuffleChanged();
}

std::optional<Playlist> PlaylistRun::activePlaylist() const
{
    if (!run_.activePlaylistId) {
        return std::nullopt;
    }
    return deps_.lists.find(*run_.activePlaylistId);
}

void PlaylistRun::markPendingManualSelection(const Track& track)
{
    const QString identifier = queueTrackIdentifier(track);
    const qint64 now = deps_.clock.nowMs();
    // The track's own id stands in when queueTrackIdentifier() gives nothing.
    run_.pendingEnforcedTrackId = identifier.isEmpty() ? track.id : identifier;
    run_.pendingEnforcedAt = now;
    run_.pendingManualSelectionUntil = now + pendingManualSelectionGraceWindow;
    run_.playlistIdleSince.reset();
}

void PlaylistRun::activate(const Playlist& playlist, const Track& track, std::optional<qsizetype> startIndex)
{
    run_.lastOnPlaylistPosition = 0;
    run_.activeTrackReachedEnd = false;
    if (playlist.id != QLatin1String(PlaylistRunPolicy::overlayID)) {
        deps_.dropOverlay();
    }
    // activePlaylist() finds the run's list by id, so a list that is none of the account's has to
    // be registered before setCurrent() signals.
    deps_.lists.registerCustomIfNeeded(playlist);
    // A track not found in the list still becomes the active one: the index stays empty and the
    // log shows -1.
    const std::optional<qsizetype> index = PlaylistRunPolicy::resolvedTrackIndex(playlist.items, track, startIndex);
    const Track& playing = index ? playlist.items[*index] : track;
    run_.activeTrackIndex = index;
    setCurrent(playlist.id, queueTrackIdentifier(playing));
    run_.playlistIdleSince.reset();
    markPendingManualSelection(playing);
    deps_.log(QStringLiteral("queue track-set source=youtube playlist=%1 track=%2 index=%3 reason=track-tap")
            .arg(playlist.id, queueTrackIdentifier(playing))
            .arg(index ? *index : -1));
}

void PlaylistRun::deactivate(const QString& reason)
{
    // Kept from before the reset, for the signal and the log. Shuffle and the overlay are cleared
    // even when no run was active.
    const std::optional<QString> left = run_.activePlaylistId;
    run_ = State{};
    if (left) {
        emit runChanged();
    }
    setShuffleEnabled(false);
    deps_.dropOverlay();
    deps_.log(QStringLiteral("queue exit source=youtube playlist=%1 reason=%2")
            .arg(left.value_or(QStringLiteral("none")), reason));
}

std::optional<qsizetype> PlaylistRun::currentTrackIndex(const Playlist& playlist) const
{
    // The stored index is tried first, because an identifier alone cannot tell two entries of the
    // same track apart: with items [x, y, x] and index 2 active, the answer stays 2. If the entry
    // there no longer matches, as after a reorder, the identifier decides. A blank identifier
    // accepts the index as it is.
    if (run_.activeTrackIndex && *run_.activeTrackIndex >= 0 && *run_.activeTrackIndex < playlist.items.size()) {
        const QString active = run_.activeTrackId.value_or(QString()).trimmed();
        const Track& there = playlist.items[*run_.activeTrackIndex];
        if (active.isEmpty() || PlaylistRunPolicy::matches(there, active)) {
            return run_.activeTrackIndex;
        }
    }
    return PlaylistRunPolicy::resolvedTrackIndex(playlist.items, run_.activeTrackId);
}

std::optional<qsizetype> PlaylistRun::anchoredTrackIndex(const Playlist& playlist, const QString& identifier) const
{
    if (run_.activeTrackIndex && *run_.activeTrackIndex >= 0 && *run_.activeTrackIndex < playlist.items.size()
        && PlaylistRunPolicy::matches(playlist.items[*run_.activeTrackIndex], identifier)) {
        return run_.activeTrackIndex;
    }
    return PlaylistRunPolicy::resolvedTrackIndex(playlist.items, identifier);
}

std::optional<Track> PlaylistRun::advance(const Playlist& playlist, int direction)
{
    const qsizetype count = playlist.items.size();
    if (count == 0) {
        return std::nullopt;
    }
    const qsizetype current = currentTrackIndex(playlist).value_or(0);
    qsizetype target = 0;
    if (shuffle_) {
        if (count > 1) {
            target = randomBelow(count);
            // A draw of the current track moves on to its neighbour, wrapping at the end: with 5
            // tracks, drawing 4 while 4 is current gives 0. A single track skips the draw and
            // comes up again.
            if (target == current) {
                target = (current + 1) % count;
            }
        }
    } else {
        target = current + direction;
        // Without shuffle there is no wrap-around: past either end the answer is empty and the run
        // stays where it was.
        if (target < 0 || target >= count) {
            return std::nullopt;
        }
    }
    setTrack(target, playlist.items[target]);
    return playlist.items[target];
}

std::optional<Track> PlaylistRun::peekNextTrack() const
{
    // Under shuffle the next track is not drawn until advance() runs, so there is none to name
    // beforehand.
    if (shuffle_) {
        return std::nullopt;
    }
    const std::optional<Playlist> playlist = activePlaylist();
    if (!playlist || playlist->items.isEmpty()) {
        return std::nullopt;
    }
    // Falls back to place 0 just as advance() does, so both name the same track for a step of 1.
    const qsizetype next = currentTrackIndex(*playlist).value_or(0) + 1;
    if (next >= playlist->items.size()) {
        return std::nullopt;
    }
    return playlist->items[next];
}

std::optional<Track> PlaylistRun::restartTrackForRepeat(const Playlist& playlist)
{
    const qsizetype count = playlist.items.size();
    if (count == 0) {
        return std::nullopt;
    }
    qsizetype target = 0;
    if (shuffle_) {
        const std::optional<qsizetype> current = currentTrackIndex(playlist);
        // With 5 tracks and 2 current, the draw covers 0 to 3; 0 and 1 stand, while 2 and 3 become
        // 3 and 4. When the current track is the list's single one, no candidates remain and place
        // 0 repeats it.
        const qsizetype candidates = current ? count - 1 : count;
        if (candidates > 0) {
            target = randomBelow(candidates);
            // Skip over the current item: the candidates are the list without it.
            if (current && target >= *current) {
                ++target;
            }
        }
    }
    setTrack(target, playlist.items[target]);
    return playlist.items[target];
}

std::optional<Track> PlaylistRun::currentTrack(const Playlist& playlist) const
{
    if (playlist.items.isEmpty()) {
        return std::nullopt;
    }
    // A track that cannot be found in this copy gives the list's first one instead.
    const std::optional<qsizetype> index = currentTrackIndex(playlist);
    return playlist.items[index.value_or(0)];
}

void PlaylistRun::forgetRequests()
{
    clearRequest();
    run_.playlistIdleSince.reset();
}

} // namespace larkspin
