/*
 * Keeps which playlist and track are the current Music playback context and picks the track to
 * play next, in list order or by shuffle. Activating a playlist resets or keeps the progress,
 * makes a track current and marks it visited; advance then steps on from there until the cycle is
 * complete. Looking up a track's position goes through one cached index of the playlist's IDs,
 * which the visited set and the cycle test also rely on. Playlists, random draws, the shuffle
 * setting and logging are reached through hooks, and changes are announced by signals.
 */
#include "sources/music/MusicPlaylistSession.h"

#include "core/AppConfig.h"
#include "logging/LogService.h"
#include "logging/Logger.h"
#include "sources/music/MusicPlaylistSyncPolicy.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace larkspin {

using namespace MusicPlaylistSyncPolicy;

namespace {

const QString kQueue = QStringLiteral("queue");

} // namespace

// Only the two log hooks get a default here, and draw() tests its own hook before use. The
// playlist hooks and setShuffle are called without a test, so the caller has to supply them.
MusicPlaylistSession::MusicPlaylistSession(Clock& clock, Hooks hooks, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , hooks_(std::move(hooks))
    , pendingWindow_(kEnforcedGraceWindow)
{
    if (!hooks_.musicLog) {
        // The lambda shares ownership of the logger, which therefore lives as long as the hook or
        // a copy of it.
        auto file = std::make_shared<Logger>(QDir(AppConfig::logsDir()).filePath(QStringLiteral("Larkspin-music.log")));
        hooks_.musicLog = [file](const QString& message) { file->log(message); };
    }
    if (!hooks_.log) {
        hooks_.log = [](const QString& message, const QString& category) { LogService::shared().log(message, category); };
    }
}

MusicPlaylistSession::~MusicPlaylistSession() = default;

// Asks the custom playlists first, then the listed ones, and takes the selected playlist only when
// its ID matches. An active ID that none of them knows gives nothing.
std::optional<Playlist> MusicPlaylistSession::activePlaylist() const
{
    if (!activePlaylistId_) {
        return std::nullopt;
    }
    if (std::optional<Playlist> custom = hooks_.customPlaylist(*activePlaylistId_)) {
        return custom;
    }
    if (std::optional<Playlist> listed = hooks_.listedPlaylist(*activePlaylistId_)) {
        return listed;
    }
    // Another selection is not the context: its tracks would be stepped
    // through under the active playlist's name.
    std::optional<Playlist> selected = hooks_.selectedPlaylist();
    if (selected && selected->id == *activePlaylistId_) {
        return selected;
    }
    return std::nullopt;
}

void MusicPlaylistSession::setActivePlaylistId(std::optional<QString> id)
{
    if (activePlaylistId_ != id) {
        activePlaylistId_ = std::move(id);
        emit activePlaylistIdChanged();
    }
}

void MusicPlaylistSession::setActiveTrackId(std::optional<QString> id)
{
    if (activeTrackId_ != id) {
        activeTrackId_ = std::move(id);
        emit activeTrackIdChanged();
    }
}

// A position from 0 to count - 1; count must be at least 1, or there is no valid range. A hook's
// answer is clamped: 7 for a count of 5 becomes 4.
qsizetype MusicPlaylistSession::draw(qsizetype count) const
{
    if (hooks_.draw) {
        return std::clamp<qsizetype>(hooks_.draw(count), 0, count - 1);
    }
    return qsizetype(QRandomGenerator::global()->bounded(quint64(count)));
}

// The reference points into the single cache entry, so a later call with a different track list
// replaces what it refers to. Use it before asking for another playlist.
const PlaylistTrackIDIndex& MusicPlaylistSession::trackIDIndex(const Playlist& playlist)
{
    // Sharing the same list data proves equality without looking at the tracks; only a list that
    // is not shared pays for the full comparison below.
    if (indexCache_ && indexCache_->items.isSharedWith(playlist.items)) {
        return *indexCache_;
    }
    if (!indexCache_ || indexCache_->items != playlist.items) {
        indexCache_ = PlaylistTrackIDIndex::build(playlist.items);
    } else {
        // The same tracks published anew: hold the new list, so that the
        // next updates compare by identity instead of track by track.
        indexCache_->items = playlist.items;
    }
    return *indexCache_;
}

std::optional<qsizetype> MusicPlaylistSession::currentTrackIndex(const Playlist& playlist)
{
    if (!activeTrackId_) {
        return std::nullopt;
    }
    return trackIDIndex(playlist).firstPosition(*activeTrackId_);
}

// Falls back to the first track at index 0 when no track is active or the active one is not in the
// list; only an empty playlist gives nothing.
std::optional<std::pair<Track, qsizetype>> MusicPlaylistSession::currentTrackContext(const Playlist& playlist)
{
    if (playlist.items.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qsizetype> index = currentTrackIndex(playlist);
    if (index && *index < playlist.items.size()) {
        return std::pair(playlist.items.at(*index), *index);
    }
    return std::pair(playlist.items.first(), qsizetype(0));
}

// Starts a new cycle by forgetting the visited tracks, and proposes its first track. The active
// track is not changed here: the caller has to make the returned one current.
std::optional<std::pair<Track, qsizetype>> MusicPlaylistSession::restartTrackContext(const Playlist& playlist)
{
    if (playlist.items.isEmpty()) {
        return std::nullopt;
    }
    visited_.clear();
    cycleCompleted_ = false;
    if (shuffle_) {
        const std::optional<qsizetype> current = currentTrackIndex(playlist);
        // Draws among the others so that a new shuffle cycle does not open with the track just
        // played. With 5 tracks and index 2 current, the draw gives 0 to 3; 0 and 1 stay, 2 and 3
        // become 3 and 4. When the current track is the only one, others is 0 and the first track
        // is returned below.
        const qsizetype others = playlist.items.size() - (current ? 1 : 0);
        if (others > 0) {
            qsizetype position = draw(others);
            if (current && position >= *current) {
                ++position; // skip the current track
            }
            return std::pair(playlist.items.at(position), position);
        }
    }
    return std::pair(playlist.items.first(), qsizetype(0));
}

void MusicPlaylistSession::clearPendingSelection()
{
    pendingTrackID_.clear();
    pendingAt_ = Clock::TimePoint{};
    pendingWindow_ = kEnforcedGraceWindow;
}

void MusicPlaylistSession::setPendingSelection(const QString& trackID, Clock::Duration window)
{
    pendingTrackID_ = normalizedMusicTrackID(trackID);
    pendingAt_ = clock_.now();
    pendingWindow_ = window;
}

// Leaves the active track as it is and counts it as visited at once, provided the playlist
// contains it.
void MusicPlaylistSession::resetPlaybackProgress(const Playlist& playlist)
{
    visited_.clear();
    cycleCompleted_ = false;
    mismatchSince_.reset();
    idleSince_.reset();
    clearPendingSelection();
    if (activeTrackId_) {
        markTrackVisited(*activeTrackId_, playlist);
    }
}

// The member sets are held apart from the index cache, so an index built later for another
// playlist does not alter them.
void MusicPlaylistSession::rebuildActivePlaylistMembership(const Playlist& playlist)
{
    const PlaylistTrackIDIndex& index = trackIDIndex(playlist);
    memberIDs_ = index.canonicalIDs;
    memberKeys_ = index.titleArtistKeys;
}

// IDs that the playlist's index does not hold are ignored, since updateCycleCompletion compares
// the size of the visited set with that of the index.
void MusicPlaylistSession::markTrackVisited(const QString& trackID, const Playlist& playlist)
{
    const QString id = trackID.trimmed();
    if (!id.isEmpty() && trackIDIndex(playlist).ids.contains(id)) {
        visited_.insert(id);
    }
}

// With shuffle the cycle is complete once each ID in the index was visited, in whatever order.
// Without it, reaching the last position is enough: index 9 of 10 tracks completes the cycle even
// if earlier tracks were skipped.
void MusicPlaylistSession::updateCycleCompletion(const Playlist& playlist)
{
    if (playlist.items.isEmpty()) {
        cycleCompleted_ = false;
    } else if (shuffle_) {
        const QSet<QString>& ids = trackIDIndex(playlist).ids;
        // The visited set only takes IDs of the index, so it cannot cover
        // the index while it is smaller: the common case costs no scan.
        cycleCompleted_ = !ids.isEmpty() && visited_.size() >= ids.size() && visited_.contains(ids);
    } else {
        const std::optional<qsizetype> index = currentTrackIndex(playlist);
        cycleCompleted_ = index && *index >= playlist.items.size() - 1;
    }
}

void MusicPlaylistSession::makeCurrent(const Track& track, const Playlist& playlist)
{
    // A track with no key at all cannot be found again: nothing is current.
    const QString key = indexKey(track);
    setActiveTrackId(key.isEmpty() ? std::nullopt : std::optional(key));
    markTrackVisited(key, playlist);
}

// Always begins with fresh progress, even when this playlist is already active, unlike the
// overload that takes a track.
void MusicPlaylistSession::activatePlaylist(const Playlist& playlist, qsizetype startIndex)
{
    resetPlaybackProgress(playlist);
    setActivePlaylistId(playlist.id);
    rebuildActivePlaylistMembership(playlist);
    hooks_.log(QStringLiteral("queue enter source=music playlist=%1 startIndex=%2 reason=playlist-play")
                   .arg(playlist.id)
                   .arg(startIndex),
               kQueue);
    if (playlist.items.isEmpty()) {
        // The track of a context left behind is no track of this one.
        setActiveTrackId(std::nullopt);
    } else {
        // An index outside the list starts at the first track: 12 or -1 in a list of 10 both give
        // 0.
        const qsizetype position = startIndex >= 0 && startIndex < playlist.items.size() ? startIndex : 0;
        makeCurrent(playlist.items.at(position), playlist);
        hooks_.log(QStringLiteral("queue track-set source=music playlist=%1 track=%2 index=%3")
                       .arg(playlist.id, activeTrackIdText())
                       .arg(position),
                   kQueue);
    }
    updateCycleCompletion(playlist);
}

// Choosing a track within the playlist already active keeps the visited tracks and the pending
// selection; only a change of playlist resets them. The track becomes current even if the playlist
// does not contain it, but is then not marked visited.
void MusicPlaylistSession::activatePlaylist(const Playlist& playlist, const Track& track)
{
    if (activePlaylistId_ != playlist.id) {
        resetPlaybackProgress(playlist);
    }
    setActivePlaylistId(playlist.id);
    rebuildActivePlaylistMembership(playlist);
    makeCurrent(track, playlist);
    hooks_.log(QStringLiteral("queue track-set source=music playlist=%1 track=%2 reason=track-tap")
                   .arg(playlist.id, activeTrackIdText()),
               kQueue);
    updateCycleCompletion(playlist);
}

void MusicPlaylistSession::deactivatePlayback(const QString& reason)
{
    // Read before the setter below clears the ID, because the log line at the end names the
    // playlist being left.
    const QString previous = activePlaylistId_.value_or(QStringLiteral("none"));
    setActivePlaylistId(std::nullopt);
    setActiveTrackId(std::nullopt);
    memberIDs_.clear();
    memberKeys_.clear();
    visited_.clear();
    cycleCompleted_ = false;
    mismatchSince_.reset();
    idleSince_.reset();
    clearPendingSelection();
    hooks_.log(QStringLiteral("queue exit source=music playlist=%1 reason=%2").arg(previous, reason), kQueue);
}

// Makes the next track current and returns it. It does not wrap round: at the end it sets
// cycleCompleted_ and returns nothing, and restartTrackContext opens the next cycle. Stepping back
// follows list order even with shuffle on.
std::optional<Track> MusicPlaylistSession::advance(const Playlist& playlist, int direction)
{
    if (playlist.items.isEmpty()) {
        return std::nullopt;
    }
    const QString active = activeTrackIdText().trimmed();
    if (!active.isEmpty()) {
        markTrackVisited(active, playlist);
    }
    if (shuffle_ && direction > 0 && playlist.items.size() > 1) {
        const PlaylistTrackIDIndex& index = trackIDIndex(playlist);
        QList<qsizetype> candidates;
        // Positions in index.canonical are used as positions in playlist.items, so the two must
        // stay parallel. Comparing by key means that entries sharing a key are played once per
        // cycle, and entries without a key are not drawn.
        for (qsizetype i = 0; i < index.canonical.size(); ++i) {
            const QString& key = index.canonical.at(i);
            if (!key.isEmpty() && key != active && !visited_.contains(key)) {
                candidates.append(i);
            }
        }
        if (candidates.isEmpty()) {
            cycleCompleted_ = true;
            return std::nullopt;
        }
        // The draw picks a place among the candidates, not in the playlist: with candidates 1, 3
        // and 4, a draw of 2 plays position 4.
        const Track track = playlist.items.at(candidates.at(draw(candidates.size())));
        makeCurrent(track, playlist);
        updateCycleCompletion(playlist);
        return track;
    }
    const std::optional<qsizetype> current = currentTrackIndex(playlist);
    qsizetype position = 0;
    if (direction < 0) {
        // Before the first track, or with no known position, there is nothing to step back to, and
        // the current track stays.
        if (!current || *current - 1 < 0) {
            return std::nullopt;
        }
        position = *current - 1;
    } else {
        // With no known position, -1 + 1 starts at the first track. From the last of 10 tracks, 9
        // + 1 = 10 lies past the end and completes the cycle.
        position = current.value_or(-1) + 1;
        if (position >= playlist.items.size()) {
            cycleCompleted_ = true;
            return std::nullopt;
        }
    }
    const Track track = playlist.items.at(position);
    makeCurrent(track, playlist);
    updateCycleCompletion(playlist);
    return track;
}

// Must follow the same forward step as advance, so that the track announced is the one played.
// With shuffle on nothing can be foretold, as the draw happens only in advance.
std::optional<Track> MusicPlaylistSession::peekNextTrack() const
{
    if (shuffle_) {
        return std::nullopt;
    }
    const std::optional<Playlist> playlist = activePlaylist();
    if (!playlist || playlist->items.isEmpty()) {
        return std::nullopt;
    }
    // Read through the cache when it fits, without filling it: a peek
    // changes nothing.
    std::optional<qsizetype> current;
    if (activeTrackId_) {
        if (indexCache_ && indexCache_->items == playlist->items) {
            current = indexCache_->firstPosition(*activeTrackId_);
        } else {
            current = PlaylistTrackIDIndex::build(playlist->items).firstPosition(*activeTrackId_);
        }
    }
    const qsizetype next = current.value_or(-1) + 1;
    return next < playlist->items.size() ? std::optional(playlist->items.at(next)) : std::nullopt;
}

void MusicPlaylistSession::toggleShuffle()
{
    shuffle_ = !shuffle_;
    emit isShuffleEnabledChanged();
    hooks_.setShuffle(shuffle_);
    if (!shuffle_) {
        return;
    }
    // The visited set is kept when shuffle goes on, so tracks already played in list order are not
    // drawn again in this cycle. Completion is worked out anew because its rule differs between
    // the two modes.
    if (const std::optional<Playlist> playlist = activePlaylist()) {
        if (activeTrackId_) {
            markTrackVisited(*activeTrackId_, *playlist);
        }
        updateCycleCompletion(*playlist);
    }
}

} // namespace larkspin
