#include "library/PlaylistStore.h"

#include "library/LibraryStore.h"
#include "library/PlaylistOrderStore.h"
#include "logging/LogService.h"

#include <QRandomGenerator>

namespace larkspin {

using PlaylistRunPolicy::queueTrackIdentifier;

namespace {

QString orderKey(const QString& playlistID)
{
    return QStringLiteral("yt:") + playlistID;
}

} // namespace

PlaylistStore::PlaylistStore(Clock& clock, Dependencies deps, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , deps_(std::move(deps))
{
    if (deps_.library) {
        playlists_ = withLocalOrder(
            PlaylistRunPolicy::orderedForDisplay(deps_.library->loadCachedPlaylists(nowSeconds())));
    }
    if (deps_.account) {
        startUp(lifetime_.get_token());
    }
}

PlaylistStore::~PlaylistStore()
{
    lifetime_.request_stop();
}

double PlaylistStore::nowSeconds() const
{
    return double(clock_.nowMs()) / 1000.0;
}

void PlaylistStore::log(const QString& message) const
{
    if (deps_.log) {
        deps_.log(message, QStringLiteral("queue"));
    } else {
        LogService::shared().log(message, QStringLiteral("queue"));
    }
}

qsizetype PlaylistStore::randomBelow(qsizetype bound) const
{
    const qsizetype drawn = deps_.random ? deps_.random(bound) : qsizetype(QRandomGenerator::global()->bounded(
                                                                      quint64(bound)));
    // A random source that strays outside the range must not index past the list.
    return drawn >= 0 && drawn < bound ? drawn : 0;
}

// ---- the lists

void PlaylistStore::setPlaylists(QList<Playlist> playlists)
{
    if (playlists == playlists_) {
        return;
    }
    playlists_ = std::move(playlists);
    emit playlistsChanged();
}

void PlaylistStore::setSelected(std::optional<Playlist> playlist)
{
    if (playlist == selectedPlaylist_) {
        return;
    }
    selectedPlaylist_ = std::move(playlist);
    emit selectedPlaylistChanged();
}

void PlaylistStore::select(const Playlist& playlist)
{
    registerCustomPlaylistIfNeeded(playlist);
    setSelected(playlist);
}

void PlaylistStore::registerCustomPlaylistIfNeeded(const Playlist& playlist)
{
    for (const Playlist& known : playlists_) {
        if (known.id == playlist.id) {
            return;
        }
    }
    customPlaylists_.insert(playlist.id, playlist);
}

QList<Playlist> PlaylistStore::withLocalOrder(const QList<Playlist>& playlists) const
{
    if (!deps_.order) {
        return playlists;
    }
    QList<Playlist> out;
    out.reserve(playlists.size());
    for (const Playlist& playlist : playlists) {
        out.append(deps_.order->apply(playlist, orderKey(playlist.id)));
    }
    return out;
}

void PlaylistStore::applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs)
{
    if (playlistID == QLatin1String(overlayID)) {
        return;
    }
    if (deps_.order) {
        deps_.order->setOrder(orderedTrackIDs, orderKey(playlistID));
        QList<Playlist> lists = playlists_;
        for (Playlist& playlist : lists) {
            if (playlist.id == playlistID) {
                playlist = deps_.order->apply(playlist, orderKey(playlist.id));
            }
        }
        setPlaylists(std::move(lists));
        if (selectedPlaylist_ && selectedPlaylist_->id == playlistID) {
            setSelected(deps_.order->apply(*selectedPlaylist_, orderKey(playlistID)));
        }
        const auto custom = customPlaylists_.find(playlistID);
        if (custom != customPlaylists_.end()) {
            *custom = deps_.order->apply(*custom, orderKey(playlistID));
        }
    }
    log(QStringLiteral("queue reorder persisted source=youtube playlist=%1 tracks=%2")
            .arg(playlistID)
            .arg(orderedTrackIDs.size()));
}

// ---- the run

void PlaylistStore::setCurrent(std::optional<QString> playlistID, std::optional<QString> trackID)
{
    if (playlistID == run_.activePlaylistId && trackID == run_.activeTrackId) {
        return;
    }
    run_.activePlaylistId = std::move(playlistID);
    run_.activeTrackId = std::move(trackID);
    emit runChanged();
}

void PlaylistStore::setTrack(std::optional<qsizetype> index, const Track& track)
{
    run_.activeTrackIndex = index;
    setCurrent(run_.activePlaylistId, queueTrackIdentifier(track));
}

void PlaylistStore::setShuffleEnabled(bool on)
{
    if (on == shuffle_) {
        return;
    }
    shuffle_ = on;
    emit shuffleChanged();
}

std::optional<Playlist> PlaylistStore::activePlaylist() const
{
    if (!run_.activePlaylistId) {
        return std::nullopt;
    }
    for (const Playlist& playlist : playlists_) {
        if (playlist.id == *run_.activePlaylistId) {
            return playlist;
        }
    }
    const auto custom = customPlaylists_.constFind(*run_.activePlaylistId);
    if (custom != customPlaylists_.constEnd()) {
        return *custom;
    }
    return std::nullopt;
}

void PlaylistStore::markPendingManualSelection(const Track& track)
{
    const QString identifier = queueTrackIdentifier(track);
    const qint64 now = clock_.nowMs();
    run_.pendingEnforcedTrackId = identifier.isEmpty() ? track.id : identifier;
    run_.pendingEnforcedAt = now;
    run_.pendingManualSelectionUntil = now + pendingManualSelectionGraceWindow;
    run_.playlistIdleSince.reset();
}

void PlaylistStore::activatePlaylist(const Playlist& playlist, const Track& track, std::optional<qsizetype> startIndex)
{
    run_.lastOnPlaylistPosition = 0;
    run_.activeTrackReachedEnd = false;
    if (playlist.id != QLatin1String(overlayID)) {
        clearQueueOverlay();
    }
    registerCustomPlaylistIfNeeded(playlist);
    const std::optional<qsizetype> index = PlaylistRunPolicy::resolvedTrackIndex(playlist.items, track, startIndex);
    const Track& playing = index ? playlist.items[*index] : track;
    run_.activeTrackIndex = index;
    setCurrent(playlist.id, queueTrackIdentifier(playing));
    run_.playlistIdleSince.reset();
    markPendingManualSelection(playing);
    log(QStringLiteral("queue track-set source=youtube playlist=%1 track=%2 index=%3 reason=track-tap")
            .arg(playlist.id, queueTrackIdentifier(playing))
            .arg(index ? *index : -1));
}

void PlaylistStore::deactivatePlaylistPlayback(const QString& reason)
{
    const std::optional<QString> left = run_.activePlaylistId;
    run_ = Run{};
    if (left) {
        emit runChanged();
    }
    setShuffleEnabled(false);
    clearQueueOverlay();
    log(QStringLiteral("queue exit source=youtube playlist=%1 reason=%2")
            .arg(left.value_or(QStringLiteral("none")), reason));
}

std::optional<qsizetype> PlaylistStore::currentTrackIndex(const Playlist& playlist) const
{
    if (run_.activeTrackIndex && *run_.activeTrackIndex >= 0 && *run_.activeTrackIndex < playlist.items.size()) {
        const QString active = run_.activeTrackId.value_or(QString()).trimmed();
        const Track& there = playlist.items[*run_.activeTrackIndex];
        if (active.isEmpty() || PlaylistRunPolicy::matches(there, active)) {
            return run_.activeTrackIndex;
        }
    }
    return PlaylistRunPolicy::resolvedTrackIndex(playlist.items, run_.activeTrackId);
}

std::optional<qsizetype> PlaylistStore::anchoredTrackIndex(const Playlist& playlist, const QString& identifier) const
{
    if (run_.activeTrackIndex && *run_.activeTrackIndex >= 0 && *run_.activeTrackIndex < playlist.items.size()
        && PlaylistRunPolicy::matches(playlist.items[*run_.activeTrackIndex], identifier)) {
        return run_.activeTrackIndex;
    }
    return PlaylistRunPolicy::resolvedTrackIndex(playlist.items, identifier);
}

std::optional<Track> PlaylistStore::advance(const Playlist& playlist, int direction)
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
            if (target == current) {
                target = (current + 1) % count;
            }
        }
    } else {
        target = current + direction;
        if (target < 0 || target >= count) {
            return std::nullopt;
        }
    }
    setTrack(target, playlist.items[target]);
    return playlist.items[target];
}

std::optional<Track> PlaylistStore::peekNextTrack() const
{
    if (shuffle_) {
        return std::nullopt;
    }
    const std::optional<Playlist> playlist = activePlaylist();
    if (!playlist || playlist->items.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype next = currentTrackIndex(*playlist).value_or(0) + 1;
    if (next >= playlist->items.size()) {
        return std::nullopt;
    }
    return playlist->items[next];
}

std::optional<Track> PlaylistStore::restartTrackForRepeat(const Playlist& playlist)
{
    const qsizetype count = playlist.items.size();
    if (count == 0) {
        return std::nullopt;
    }
    qsizetype target = 0;
    if (shuffle_) {
        const std::optional<qsizetype> current = currentTrackIndex(playlist);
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

std::optional<Track> PlaylistStore::currentTrack(const Playlist& playlist) const
{
    if (playlist.items.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qsizetype> index = currentTrackIndex(playlist);
    return playlist.items[index.value_or(0)];
}

} // namespace larkspin
