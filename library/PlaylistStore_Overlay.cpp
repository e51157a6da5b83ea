// The Up Next overlay: the private copy of the running list that takes the
// user's queue edits, so the list itself and its saved order never change.
#include "library/PlaylistStore.h"

namespace larkspin {

using PlaylistRunPolicy::queueTrackIdentifier;

// Returns early on an unchanged id, so queueSourceChanged is emitted only for a real change.
void PlaylistStore::setQueueSource(std::optional<QString> id)
{
    if (id == queueSourcePlaylistId_) {
        return;
    }
    queueSourcePlaylistId_ = std::move(id);
    emit queueSourceChanged();
}

// Hands back the overlay the run is already on, or copies the running list and moves the run onto
// the copy. None when nothing is running or the list is empty. The result is a copy: an edit takes
// effect only once it is passed to storeQueueOverlay.
std::optional<Playlist> PlaylistStore::materialiseQueueOverlay()
{
    const QString key = QLatin1String(overlayID);
    // A stored overlay is reused only while the run is on it; otherwise a fresh copy of the
    // running list replaces it.
    if (isQueueOverlayActive() && customPlaylists_.contains(key)) {
        return customPlaylists_.value(key);
    }
    const std::optional<Playlist> source = activePlaylist();
    if (!source || source->items.isEmpty()) {
        return std::nullopt;
    }
    // Looked up in the source while the run still points there. The copy has the same items in the
    // same order, so the index holds for both.
    const std::optional<qsizetype> current = currentTrackIndex(*source);
    Playlist overlay;
    overlay.id = key;
    overlay.title = source->title;
    overlay.thumbnailURL = source->thumbnailURL;
    overlay.fetchedAt = nowSeconds();
    overlay.items = source->items;
    customPlaylists_.insert(key, overlay);
    setQueueSource(source->id);
    run_.activeTrackIndex = current;
    setCurrent(key, run_.activeTrackId);
    log(QStringLiteral("queue overlay source=youtube from=%1 tracks=%2 index=%3")
            .arg(source->id)
            .arg(source->items.size())
            .arg(current ? *current : -1));
    return overlay;
}

void PlaylistStore::storeQueueOverlay(const Playlist& overlay, std::optional<qsizetype> currentIndex)
{
    customPlaylists_.insert(QLatin1String(overlayID), overlay);
    run_.activeTrackIndex = currentIndex;
    // With no index, or one outside the list, the shown track stays as it was.
    if (currentIndex && *currentIndex >= 0 && *currentIndex < overlay.items.size()) {
        setCurrent(run_.activePlaylistId, queueTrackIdentifier(overlay.items[*currentIndex]));
    }
    // The selection holds its own copy of the list, so an open overlay has to be replaced to show
    // the edit.
    if (selectedPlaylist_ && selectedPlaylist_->id == QLatin1String(overlayID)) {
        setSelected(overlay);
    }
}

// Removes the copy, its source and an open view of it. run_ is not touched, so moving or ending
// the run is up to the caller.
void PlaylistStore::clearQueueOverlay()
{
    const QString key = QLatin1String(overlayID);
    if (!customPlaylists_.contains(key) && !queueSourcePlaylistId_) {
        return;
    }
    customPlaylists_.remove(key);
    setQueueSource(std::nullopt);
    if (selectedPlaylist_ && selectedPlaylist_->id == key) {
        setSelected(std::nullopt);
    }
}

bool PlaylistStore::moveQueueItem(qsizetype from, qsizetype to)
{
    std::optional<Playlist> overlay = materialiseQueueOverlay();
    if (!overlay) {
        return false;
    }
    const qsizetype count = overlay->items.size();
    if (from < 0 || from >= count || from == to) {
        return false;
    }
    // Read before the items shift, because the current index is worked out from the old order.
    const std::optional<qsizetype> current = currentTrackIndex(*overlay);
    const Track moved = overlay->items.takeAt(from);
    // The size is already one smaller here: with five items, a target of 99 becomes 4 and the item
    // goes to the end.
    const qsizetype at = std::clamp<qsizetype>(to, 0, overlay->items.size());
    overlay->items.insert(at, moved);
    std::optional<qsizetype> next;
    if (current) {
        if (*current == from) {
            next = at;
        } else {
            // First closes the gap left by the removal, then makes room for the insertion. With
            // current 2, moving 4 to 1 gives 3, and moving 0 to 3 gives 1.
            qsizetype shifted = *current > from ? *current - 1 : *current;
            next = shifted >= at ? shifted + 1 : shifted;
        }
    }
    storeQueueOverlay(*overlay, next);
    return true;
}

bool PlaylistStore::removeQueueItem(qsizetype index)
{
    std::optional<Playlist> overlay = materialiseQueueOverlay();
    if (!overlay) {
        return false;
    }
    if (index < 0 || index >= overlay->items.size()) {
        return false;
    }
    const std::optional<qsizetype> current = currentTrackIndex(*overlay);
    // The current item cannot be removed. With no current index the comparison is false and the
    // removal goes ahead.
    if (current == index) {
        return false;
    }
    overlay->items.removeAt(index);
    std::optional<qsizetype> next = current;
    // Removing item 1 with current 3 makes it 2; removing item 4 leaves it at 3.
    if (current && index < *current) {
        next = *current - 1;
    }
    storeQueueOverlay(*overlay, next);
    return true;
}

// Starts a run from two single tracks, with current at index 0 and next behind it. No list lies
// underneath, so the source is cleared, and an earlier overlay is overwritten.
void PlaylistStore::startQueueOverlay(const Track& current, const Track& next)
{
    Playlist overlay;
    overlay.id = QLatin1String(overlayID);
    overlay.title = QStringLiteral("Up Next");
    overlay.thumbnailURL = current.thumbnailURL;
    overlay.fetchedAt = nowSeconds();
    overlay.items = {current, next};
    customPlaylists_.insert(overlay.id, overlay);
    setQueueSource(std::nullopt);
    run_.activeTrackIndex = 0;
    setCurrent(overlay.id, queueTrackIdentifier(current));
    // Requests and waits of an earlier run are dropped, or syncWithPlayback would go on waiting
    // for a track that no longer matters.
    run_.pendingEnforcedTrackId.reset();
    run_.pendingEnforcedAt = 0;
    run_.pendingManualSelectionUntil = 0;
    run_.playlistIdleSince.reset();
    log(QStringLiteral("queue enter source=youtube playlist=%1 startIndex=0 reason=play-next-from-now-playing")
            .arg(overlay.id));
}

} // namespace larkspin
