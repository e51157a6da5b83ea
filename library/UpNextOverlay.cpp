/*
 * Keeps an editable copy of the running playlist under one fixed id and points the run at it.
 * moveItem and removeItem get the copy from materialise, change it, work out where the playing
 * track now sits, and hand both to store. start builds an overlay from two songs instead of a
 * list, and clear drops it. The copy itself lives in the lists and the position in the run; only
 * the id of the source list is held here.
 */
#include "library/UpNextOverlay.h"

#include "library/PlaylistLists.h"
#include "library/PlaylistRun.h"

namespace larkspin {

using PlaylistRunPolicy::queueTrackIdentifier;

UpNextOverlay::UpNextOverlay(Dependencies deps, QObject* parent)
    : QObject(parent)
    , deps_(std::move(deps))
{
}

void UpNextOverlay::setSource(std::optional<QString> id)
{
    if (id == sourcePlaylistId_) {
        return;
    }
    sourcePlaylistId_ = std::move(id);
    emit sourceChanged();
}

std::optional<Playlist> UpNextOverlay::materialise()
{
    const QString key = QLatin1String(PlaylistRunPolicy::overlayID);
    // Both must hold: a copy left over while the run is on another list is not reused, but made
    // anew from that list.
    if (deps_.run.isOverlayActive() && deps_.lists.custom().contains(key)) {
        return deps_.lists.custom().value(key);
    }
    const std::optional<Playlist> source = deps_.run.activePlaylist();
    if (!source || source->items.isEmpty()) {
        return std::nullopt;
    }
    // Looked up while the run is still on the source list. The items are copied in the same order,
    // so the index is valid for the copy too.
    const std::optional<qsizetype> current = deps_.run.currentTrackIndex(*source);
    Playlist overlay;
    overlay.id = key;
    overlay.title = source->title;
    overlay.thumbnailURL = source->thumbnailURL;
    overlay.fetchedAt = nowSeconds();
    overlay.items = source->items;
    deps_.lists.putCustom(key, overlay);
    setSource(source->id);
    deps_.run.setActiveTrackIndex(current);
    // Only the list changes; the track id the run already has goes along, so the same song stays
    // current.
    deps_.run.setCurrent(key, deps_.run.activeTrackId());
    deps_.log(QStringLiteral("queue overlay source=youtube from=%1 tracks=%2 index=%3")
            .arg(source->id)
            .arg(source->items.size())
            .arg(current ? *current : -1));
    return overlay;
}

void UpNextOverlay::store(const Playlist& overlay, std::optional<qsizetype> currentIndex)
{
    deps_.lists.putCustom(QLatin1String(PlaylistRunPolicy::overlayID), overlay);
    deps_.run.setActiveTrackIndex(currentIndex);
    // With no index, or one outside the list, the run keeps its current track id and only the
    // index is updated.
    if (currentIndex && *currentIndex >= 0 && *currentIndex < overlay.items.size()) {
        deps_.run.setCurrent(deps_.run.activePlaylistId(), queueTrackIdentifier(overlay.items[*currentIndex]));
    }
    // The selection is a whole playlist, not an id, so the edited overlay has to be put there as
    // well.
    const std::optional<Playlist>& selected = deps_.lists.selected();
    if (selected && selected->id == QLatin1String(PlaylistRunPolicy::overlayID)) {
        deps_.lists.setSelected(overlay);
    }
}

void UpNextOverlay::clear()
{
    const QString key = QLatin1String(PlaylistRunPolicy::overlayID);
    // Nothing to drop, so no change is made or signalled. The run is not touched by this method at
    // all.
    if (!deps_.lists.custom().contains(key) && !sourcePlaylistId_) {
        return;
    }
    deps_.lists.removeCustom(key);
    setSource(std::nullopt);
    const std::optional<Playlist>& selected = deps_.lists.selected();
    if (selected && selected->id == key) {
        deps_.lists.setSelected(std::nullopt);
    }
}

bool UpNextOverlay::moveItem(qsizetype from, qsizetype to)
{
    std::optional<Playlist> overlay = materialise();
    if (!overlay) {
        return false;
    }
    const qsizetype count = overlay->items.size();
    // `from` must name an item, while a `to` outside the list is clamped below.
    if (from < 0 || from >= count || from == to) {
        return false;
    }
    const std::optional<qsizetype> current = deps_.run.currentTrackIndex(*overlay);
    const Track moved = overlay->items.takeAt(from);
    // The list is one item shorter after the take, so its size is the last valid place: with five
    // items, a `to` of 9 becomes 4.
    const qsizetype at = std::clamp<qsizetype>(to, 0, overlay->items.size());
    overlay->items.insert(at, moved);
    std::optional<qsizetype> next;
    if (current) {
        if (*current == from) {
            next = at;
        } else {
            // Follows the playing track through the take and then the insert. With the current
            // index at 2, a move from 0 to 3 gives 1 (shifted to 1, which is before 3), and a move
            // from 4 to 1 gives 3 (still 2, then pushed on by the insert).
            qsizetype shifted = *current > from ? *current - 1 : *current;
            next = shifted >= at ? shifted + 1 : shifted;
        }
    }
    store(*overlay, next);
    return true;
}

bool UpNextOverlay::removeItem(qsizetype index)
{
    std::optional<Playlist> overlay = materialise();
    if (!overlay) {
        return false;
    }
    if (index < 0 || index >= overlay->items.size()) {
        return false;
    }
    const std::optional<qsizetype> current = deps_.run.currentTrackIndex(*overlay);
    // The playing track cannot be removed. When no current index is known, any item can.
    if (current == index) {
        return false;
    }
    overlay->items.removeAt(index);
    std::optional<qsizetype> next = current;
    // Removing index 1 while 3 plays leaves the playing track at 2; removing a later item does not
    // move it.
    if (current && index < *current) {
        next = *current - 1;
    }
    store(*overlay, next);
    return true;
}

void UpNextOverlay::start(const Track& current, const Track& next)
{
    Playlist overlay;
    overlay.id = QLatin1String(PlaylistRunPolicy::overlayID);
    overlay.title = QStringLiteral("Up Next");
    overlay.thumbnailURL = current.thumbnailURL;
    overlay.fetchedAt = nowSeconds();
    overlay.items = {current, next};
    deps_.lists.putCustom(overlay.id, overlay);
    // This overlay was not copied from a list, so an id left from an earlier one must not remain.
    setSource(std::nullopt);
    deps_.run.setActiveTrackIndex(0);
    deps_.run.setCurrent(overlay.id, queueTrackIdentifier(current));
    deps_.run.forgetRequests();
    deps_.log(QStringLiteral("queue enter source=youtube playlist=%1 startIndex=0 reason=play-next-from-now-playing")
            .arg(overlay.id));
}

} // namespace larkspin
