#include "library/QueueStore.h"

#include "core/QueueSnapshotPolicy.h"
#include "core/async/NextTurn.h"
#include "library/InAppQueue.h"
#include "library/MusicPlaylistContext.h"
#include "library/PlaylistStore.h"
#include "library/QueuePolicy.h"
#include "library/SpotifyQueue.h"
#include "library/YouTubeAddress.h"
#include "logging/LogService.h"
#include "sources/spotify/SpotifyAppPolicy.h"


#include <algorithm>

namespace larkspin {

namespace {

QList<QueueItem> queueItems(const QList<Track>& tracks, PlaybackSource source)
{
    QList<QueueItem> items;
    items.reserve(tracks.size());
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        items.append(QueueItem(tracks[i], source, i));
    }
    return items;
}

std::optional<qsizetype> within(qsizetype index, qsizetype count)
{
    return index >= 0 && index < count ? std::optional<qsizetype>(index) : std::nullopt;
}

} // namespace

QueueStore::QueueStore(Sources sources, QObject* parent)
    : QObject(parent)
    , sources_(std::move(sources))
{
    if (sources_.spotify) {
        // The announcement comes before the change: count it on the next turn,
        // once the Spotify queue holds what the views will read.
        connect(sources_.spotify, &SpotifyQueue::aboutToChange, this, [this] {
            onNextTurn(this, [this] { bump(); });
        });
    }
}

QueueStore::~QueueStore() = default;

void QueueStore::bump()
{
    ++revision_;
    emit revisionChanged();
}

void QueueStore::log(const QString& message) const
{
    if (sources_.log) {
        sources_.log(message, QStringLiteral("queue"));
    } else {
        LogService::shared().log(message, QStringLiteral("queue"));
    }
}

InAppQueue* QueueStore::inAppQueue(PlaybackSource source) const
{
    if (source == PlaybackSource::subsonic) {
        return sources_.subsonic;
    }
    if (source == PlaybackSource::localFiles) {
        return &sources_.localFiles;
    }
    return nullptr;
}

// ---- reading

QueueSnapshot QueueStore::snapshot() const
{
    return snapshotFor(source());
}

QueueSnapshot QueueStore::snapshotFor(PlaybackSource source) const
{
    switch (source) {
    case PlaybackSource::youtube:
        return youtubeSnapshot();
    case PlaybackSource::music:
        return musicSnapshot();
    case PlaybackSource::spotify:
        return spotifySnapshot();
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        break;
    }
    return inAppSnapshot(source, inAppQueue(source));
}

QueueSnapshot QueueStore::reflected(PlaybackSource source, QueueLimitation fallback) const
{
    // No host application reports its queue to this program.
    return QueueSnapshotPolicy::reflectedSnapshot(source, fallback, nullptr);
}

QueueSnapshot QueueStore::youtubeSnapshot() const
{
    const PlaylistStore& store = sources_.youtube;
    const std::optional<Playlist> playlist = store.activePlaylist();
    if (!playlist || playlist->items.isEmpty()) {
        return reflected(PlaybackSource::youtube, QueueLimitation::noQueue);
    }
    std::optional<qsizetype> current = store.currentTrackIndex(*playlist);
    if (!current) {
        current = QueuePolicy::indexOfActiveTrack(playlist->items, store.activeTrackId());
    }
    const bool shuffled = store.isShuffleEnabled();
    QueueCapabilities can;
    can.canJump = true;
    can.canRemove = !shuffled;
    can.canReorder = !shuffled;
    can.canClear = true;
    can.canEnqueue = !shuffled;
    return QueueSnapshot(PlaybackSource::youtube, QueueTier::owned, queueItems(playlist->items, PlaybackSource::youtube),
                         current, shuffled ? QueueLimitation::shuffleOrderUnknown : QueueLimitation::none, can,
                         playlist->title);
}

QueueSnapshot QueueStore::musicSnapshot() const
{
    const MusicPlaylistContext* music = sources_.music;
    const std::optional<Playlist> playlist = music ? music->activePlaylist() : std::nullopt;
    if (!playlist || playlist->items.isEmpty()) {
        return reflected(PlaybackSource::music, QueueLimitation::noQueue);
    }
    const bool shuffled = music->isShuffleEnabled();
    QueueCapabilities can;
    can.canJump = true;
    can.canReorder = !shuffled;
    can.canClear = true;
    return QueueSnapshot(PlaybackSource::music, QueueTier::owned, queueItems(playlist->items, PlaybackSource::music),
                         QueuePolicy::indexOfActiveTrack(playlist->items, music->activeTrackId()),
                         shuffled ? QueueLimitation::shuffleOrderUnknown : QueueLimitation::none, can,
                         playlist->title);
}

QueueSnapshot QueueStore::inAppSnapshot(PlaybackSource source, const InAppQueue* queue) const
{
    const QList<Track> tracks = queue ? queue->queue() : QList<Track>{};
    if (tracks.isEmpty()) {
        return QueueSnapshotPolicy::placeholder(source, QueueLimitation::noQueue);
    }
    const QueueCapabilities can{true, true, true, true, true};
    return QueueSnapshot(source, QueueTier::owned, queueItems(tracks, source), within(queue->queueIndex(), tracks.size()),
                         QueueLimitation::none, can,
                         QueuePolicy::inAppQueueTitle(queue->playlists(), queue->activePlaylistId(),
                                                      queue->transientQueueTitle()));
}

QueueSnapshot QueueStore::spotifySnapshot() const
{
    const SpotifyQueue* spotify = sources_.spotify;
    const QList<Track> tracks = spotify ? spotify->tracks() : QList<Track>{};
    if (tracks.isEmpty()) {
        return reflected(PlaybackSource::spotify, QueueLimitation::spotifyOwnsQueue);
    }
    const QueueCapabilities can{true, true, true, true, true};
    return QueueSnapshot(PlaybackSource::spotify, QueueTier::owned, queueItems(tracks, PlaybackSource::spotify),
                         within(spotify->queueIndex(), tracks.size()), QueueLimitation::none, can, spotify->title());
}

std::optional<QString> QueueStore::activeQueueTitle() const
{
    switch (source()) {
    case PlaybackSource::youtube: {
        const std::optional<Playlist> playlist = sources_.youtube.activePlaylist();
        return playlist ? std::optional<QString>(playlist->title) : std::nullopt;
    }
    case PlaybackSource::music: {
        const std::optional<Playlist> playlist = sources_.music ? sources_.music->activePlaylist() : std::nullopt;
        return playlist ? std::optional<QString>(playlist->title) : std::nullopt;
    }
    case PlaybackSource::spotify:
        if (!sources_.spotify || sources_.spotify->tracks().isEmpty()) {
            return std::nullopt;
        }
        return sources_.spotify->title().value_or(QStringLiteral("Your queue"));
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        break;
    }
    const InAppQueue* queue = inAppQueue(source());
    if (!queue) {
        return std::nullopt;
    }
    return QueuePolicy::inAppQueueTitle(queue->playlists(), queue->activePlaylistId(), queue->transientQueueTitle());
}

std::optional<Track> QueueStore::peekNextTrack() const
{
    switch (source()) {
    case PlaybackSource::youtube:
        return sources_.youtube.peekNextTrack();
    case PlaybackSource::music:
        return sources_.music ? sources_.music->peekNextTrack() : std::nullopt;
    case PlaybackSource::spotify:
        return sources_.spotify ? sources_.spotify->peekNextTrack() : std::nullopt;
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        break;
    }
    const InAppQueue* queue = inAppQueue(source());
    if (!queue) {
        return std::nullopt;
    }
    const QList<Track> tracks = queue->queue();
    const qsizetype next = queue->queueIndex() + 1;
    return next >= 0 && next < tracks.size() ? std::optional<Track>(tracks[next]) : std::nullopt;
}

int QueueStore::upcomingCount() const
{
    qsizetype count = 0;
    qsizetype current = -1;
    switch (source()) {
    case PlaybackSource::youtube: {
        const std::optional<Playlist> playlist = sources_.youtube.activePlaylist();
        if (sources_.youtube.isShuffleEnabled() || !playlist) {
            return 0;
        }
        count = playlist->items.size();
        current = sources_.youtube.currentTrackIndex(*playlist).value_or(-1);
        break;
    }
    case PlaybackSource::music: {
        const std::optional<Playlist> playlist = sources_.music ? sources_.music->activePlaylist() : std::nullopt;
        if (!playlist || sources_.music->isShuffleEnabled()) {
            return 0;
        }
        count = playlist->items.size();
        current = QueuePolicy::indexOfActiveTrack(playlist->items, sources_.music->activeTrackId()).value_or(-1);
        break;
    }
    case PlaybackSource::spotify:
        if (!sources_.spotify || sources_.spotify->tracks().isEmpty()) {
            return 0;
        }
        count = sources_.spotify->tracks().size();
        current = sources_.spotify->queueIndex();
        break;
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        if (const InAppQueue* queue = inAppQueue(source())) {
            count = queue->queue().size();
            current = within(queue->queueIndex(), count).value_or(-1);
        }
        break;
    }
    return int(std::max<qsizetype>(0, count - (current + 1)));
}

bool QueueStore::canEnqueue(PlaybackSource source) const
{
    if (source != this->source()) {
        return false;
    }
    switch (source) {
    case PlaybackSource::youtube:
        if (sources_.youtube.activePlaylist()) {
            return true;
        }
        return currentYouTubeTrack && currentYouTubeTrack().has_value();
    case PlaybackSource::music:
        return false;
    case PlaybackSource::spotify:
        return sources_.spotify && !sources_.spotify->tracks().isEmpty();
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        break;
    }
    const InAppQueue* queue = inAppQueue(source);
    return queue && !queue->queue().isEmpty();
}

// ---- editing

void QueueStore::prunePendingRun(const QueueSnapshot& snapshot)
{
    if (pendingRunSource_ != snapshot.source()) {
        pendingRun_.clear();
        pendingRunSource_ = snapshot.source();
    }
    pendingRun_ = QueuePolicy::prunePendingRun(pendingRun_, snapshot.items(), snapshot.currentIndex());
}

bool QueueStore::startOverlayFromNowPlaying(const Track& track)
{
    const std::optional<Track> current = currentYouTubeTrack ? currentYouTubeTrack() : std::nullopt;
    if (!current || QueuePolicy::sameTrack(*current, track)) {
        return false;
    }
    sources_.youtube.startQueueOverlay(*current, track);
    pendingRun_ = {track.id};
    pendingRunSource_ = PlaybackSource::youtube;
    log(QStringLiteral("queue enqueue source=youtube kind=next at=1 reason=from-now-playing"));
    bump();
    return true;
}

bool QueueStore::moveWithin(PlaybackSource source, qsizetype from, qsizetype to)
{
    switch (source) {
    case PlaybackSource::youtube:
        return sources_.youtube.moveQueueItem(from, to);
    case PlaybackSource::spotify:
        return sources_.spotify && sources_.spotify->move(from, to);
    case PlaybackSource::music:
        return false;
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        break;
    }
    InAppQueue* queue = inAppQueue(source);
    return queue && queue->moveInQueue(from, to);
}

bool QueueStore::insertIntoOverlay(const Track& track, qsizetype target)
{
    PlaylistStore& store = sources_.youtube;
    std::optional<Playlist> overlay = store.materialiseQueueOverlay();
    if (!overlay) {
        return false;
    }
    std::optional<qsizetype> current = store.currentTrackIndex(*overlay);
    const qsizetype at = std::clamp<qsizetype>(target, 0, overlay->items.size());
    overlay->items.insert(at, track);
    if (current && *current >= at) {
        ++*current;
    }
    store.storeQueueOverlay(*overlay, current);
    return true;
}

bool QueueStore::insertNew(const QueueSnapshot& snapshot, const Track& track, qsizetype target)
{
    const PlaybackSource source = snapshot.source();
    switch (source) {
    case PlaybackSource::youtube:
        return insertIntoOverlay(track, target);
    case PlaybackSource::music:
        return false;
    case PlaybackSource::spotify:
        if (!sources_.spotify || !SpotifyAppPolicy::isValidTrackURI(track.sourceURL)
            || sources_.spotify->tracks().isEmpty()) {
            return false;
        }
        sources_.spotify->append(track);
        break;
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles: {
        InAppQueue* queue = inAppQueue(source);
        if (!queue || !queue->enqueueLast(track)) {
            return false;
        }
        break;
    }
    }
    const qsizetype end = snapshot.items().size();
    return target >= end || moveWithin(source, end, target);
}

bool QueueStore::enqueueNext(const Track& track, PlaybackSource source)
{
    return enqueue(track, source, Placement::next);
}

bool QueueStore::enqueueLast(const Track& track, PlaybackSource source)
{
    return enqueue(track, source, Placement::last);
}

bool QueueStore::enqueue(const Track& track, PlaybackSource source, Placement placement)
{
    if (source != this->source() || !canEnqueue(source)) {
        return false;
    }
    // Without a run, either kind starts Up Next after the song playing now.
    if (source == PlaybackSource::youtube && !sources_.youtube.activePlaylist()) {
        return startOverlayFromNowPlaying(track);
    }
    const QueueSnapshot snap = snapshotFor(source);
    if (!snap.capabilities().canEnqueue) {
        return false;
    }
    prunePendingRun(snap);
    const std::optional<qsizetype> found = QueuePolicy::findTrack(snap.items(), track);
    if (found && found == snap.currentIndex()) {
        return false;
    }
    pendingRun_.removeAll(track.id);
    const qsizetype count = snap.items().size();
    const qsizetype target = placement == Placement::next
        ? QueuePolicy::playNextTarget(snap.currentIndex(), found, pendingRun_.size(), count)
        : count - (found ? 1 : 0);
    // A track already queued is moved, never copied.
    if (found) {
        if (*found != target && !moveWithin(source, *found, target)) {
            return false;
        }
    } else if (!insertNew(snap, track, target)) {
        return false;
    }
    if (placement == Placement::next) {
        pendingRun_.append(track.id);
        log(QStringLiteral("queue enqueue source=%1 kind=next at=%2 run=%3")
                .arg(toString(source))
                .arg(target)
                .arg(pendingRun_.size()));
    } else {
        log(QStringLiteral("queue enqueue source=%1 kind=last at=%2").arg(toString(source)).arg(target));
    }
    bump();
    return true;
}

bool QueueStore::remove(const QueueItem& item)
{
    const PlaybackSource source = this->source();
    if (!snapshotFor(source).capabilities().canRemove || item.source() != source) {
        return false;
    }
    bool removed = false;
    switch (source) {
    case PlaybackSource::youtube:
        removed = sources_.youtube.removeQueueItem(item.index());
        break;
    case PlaybackSource::spotify:
        removed = sources_.spotify && sources_.spotify->remove(item.index());
        break;
    case PlaybackSource::music:
        return false;
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles: {
        InAppQueue* queue = inAppQueue(source);
        removed = queue && queue->removeFromQueue(item.index());
        break;
    }
    }
    if (removed) {
        bump();
    }
    return removed;
}

bool QueueStore::jump(const QueueItem& item)
{
    const PlaybackSource source = this->source();
    if (item.source() != source) {
        return false;
    }
    if (willChangeTrack) {
        willChangeTrack();
    }
    switch (source) {
    case PlaybackSource::youtube: {
        const std::optional<Playlist> playlist = sources_.youtube.activePlaylist();
        if (!playlist) {
            return false;
        }
        sources_.youtube.activatePlaylist(*playlist, item.track(), item.index());
        return startYouTubeTrack(item.track());
    }
    case PlaybackSource::music: {
        const std::optional<Playlist> playlist = sources_.music ? sources_.music->activePlaylist() : std::nullopt;
        if (!playlist) {
            return false;
        }
        sources_.music->play(item.track(), *playlist, item.index());
        bump();
        return true;
    }
    case PlaybackSource::spotify: {
        const bool jumped = sources_.spotify && sources_.spotify->jump(item.index());
        bump();
        return jumped;
    }
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        break;
    }
    InAppQueue* queue = inAppQueue(source);
    const bool jumped = queue && queue->jumpToQueueIndex(item.index());
    bump();
    return jumped;
}

std::optional<QString> QueueStore::activePlaylistID(PlaybackSource source) const
{
    if (source == PlaybackSource::youtube) {
        return sources_.youtube.activePlaylistId();
    }
    if (source == PlaybackSource::music && sources_.music) {
        return sources_.music->activePlaylistId();
    }
    return std::nullopt;
}

bool QueueStore::move(qsizetype from, qsizetype to)
{
    const PlaybackSource source = this->source();
    const QueueSnapshot snap = snapshotFor(source);
    const qsizetype count = snap.items().size();
    if (!snap.capabilities().canReorder || from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return false;
    }
    const qsizetype destination = QueuePolicy::dropDestination(from, to);
    bool moved = false;
    if ((source == PlaybackSource::youtube && !sources_.youtube.isQueueOverlayActive())
        || source == PlaybackSource::music) {
        const std::optional<QString> playlistID = activePlaylistID(source);
        if (!playlistID) {
            return false;
        }
        QStringList ids;
        ids.reserve(count);
        for (const QueueItem& item : snap.items()) {
            ids.append(item.track().id);
        }
        ids.insert(destination, ids.takeAt(from));
        if (source == PlaybackSource::youtube) {
            sources_.youtube.applyUserReorder(*playlistID, ids);
        } else {
            sources_.music->applyUserReorder(*playlistID, ids);
        }
        moved = true;
    } else {
        moved = moveWithin(source, from, destination);
    }
    if (moved) {
        bump();
    }
    return moved;
}

bool QueueStore::clear()
{
    const PlaybackSource source = this->source();
    if (!snapshotFor(source).capabilities().canClear) {
        return false;
    }
    const QString reason = QStringLiteral("queue-cleared");
    switch (source) {
    case PlaybackSource::youtube:
        sources_.youtube.deactivatePlaylistPlayback(reason);
        break;
    case PlaybackSource::music:
        sources_.music->deactivatePlayback(reason);
        break;
    case PlaybackSource::spotify:
        sources_.spotify->clear(reason);
        break;
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        inAppQueue(source)->deactivatePlaylistPlayback();
        break;
    }
    bump();
    return true;
}

// ---- transport

bool QueueStore::startYouTubeTrack(const Track& track)
{
    const QString video = track.videoID.trimmed();
    const QString url = video.isEmpty() ? track.sourceURL.trimmed() : YouTubeAddress::watchURL(video);
    if (url.isEmpty() || !playYouTubeURL) {
        return false;
    }
    playYouTubeURL(url);
    bump();
    return true;
}

bool QueueStore::handleTransport(PlayerAction action)
{
    if (action != PlayerAction::prev && action != PlayerAction::next) {
        return false;
    }
    const int direction = action == PlayerAction::next ? +1 : -1;
    switch (source()) {
    case PlaybackSource::youtube: {
        const std::optional<Playlist> playlist = sources_.youtube.activePlaylist();
        if (!playlist) {
            return false;
        }
        if (const std::optional<Track> track = sources_.youtube.advance(*playlist, direction)) {
            return startYouTubeTrack(*track);
        }
        if (action == PlayerAction::next) {
            sources_.youtube.deactivatePlaylistPlayback(QStringLiteral("transport-end-of-list"));
        }
        return false;
    }
    case PlaybackSource::music: {
        MusicPlaylistContext* music = sources_.music;
        const std::optional<Playlist> playlist = music ? music->activePlaylist() : std::nullopt;
        if (!playlist) {
            return false;
        }
        const std::optional<Track> track =
            playlist->items.isEmpty() ? std::nullopt : music->advance(*playlist, direction);
        if (!track) {
            if (action == PlayerAction::next) {
                music->deactivatePlayback(QStringLiteral("transport-end-of-list"));
            }
            return false;
        }
        if (willChangeTrack) {
            willChangeTrack();
        }
        music->play(*track, *playlist, std::nullopt);
        return true;
    }
    case PlaybackSource::spotify:
        if (!sources_.spotify || sources_.spotify->tracks().isEmpty()) {
            return false;
        }
        if (willChangeTrack) {
            willChangeTrack();
        }
        return action == PlayerAction::next ? sources_.spotify->next() : sources_.spotify->previous();
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        return false;
    }
    return false;
}

} // namespace larkspin
