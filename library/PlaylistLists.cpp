/*
 * Holds the account's lists, the open list and the custom lists by id, and signals when one of the
 * first two really changes. Those two are set through setPlaylists() and setSelected(), which
 * compare before they signal; the custom table changes silently. The user's track order comes from
 * the order store under a key made from the list's id, and reorder() lays it over all three
 * places. Without a store the lists keep the order they came in.
 */
#include "library/PlaylistLists.h"

#include "library/PlaylistOrderStore.h"

namespace larkspin {

namespace {

QString orderKey(const QString& playlistID)
{
    return QStringLiteral("yt:") + playlistID;
}

} // namespace

PlaylistLists::PlaylistLists(PlaylistOrderStore* order, QObject* parent)
    : QObject(parent)
    , order_(order)
{
}

void PlaylistLists::setPlaylists(QList<Playlist> playlists)
{
    if (playlists == playlists_) {
        return;
    }
    playlists_ = std::move(playlists);
    emit playlistsChanged();
}

void PlaylistLists::setSelected(std::optional<Playlist> playlist)
{
    if (playlist == selected_) {
        return;
    }
    selected_ = std::move(playlist);
    emit selectedPlaylistChanged();
}

void PlaylistLists::select(const Playlist& playlist)
{
    registerCustomIfNeeded(playlist);
    setSelected(playlist);
}

void PlaylistLists::registerCustomIfNeeded(const Playlist& playlist)
{
    for (const Playlist& known : playlists_) {
        if (known.id == playlist.id) {
            return;
        }
    }
    // insert() replaces an entry of the same id, so a list opened again brings its newer copy.
    custom_.insert(playlist.id, playlist);
}

std::optional<Playlist> PlaylistLists::find(const QString& id) const
{
    // The account's copy wins, since an entry in custom_ can stay behind after the account's lists
    // gain the same id.
    for (const Playlist& playlist : playlists_) {
        if (playlist.id == id) {
            return playlist;
        }
    }
    const auto custom = custom_.constFind(id);
    if (custom != custom_.constEnd()) {
        return *custom;
    }
    return std::nullopt;
}

QList<Playlist> PlaylistLists::withLocalOrder(const QList<Playlist>& playlists) const
{
    if (!order_) {
        return playlists;
    }
    QList<Playlist> out;
    out.reserve(playlists.size());
    for (const Playlist& playlist : playlists) {
        out.append(order_->apply(playlist, orderKey(playlist.id)));
    }
    return out;
}

Playlist PlaylistLists::withLocalOrder(const Playlist& playlist) const
{
    return order_ ? order_->apply(playlist, orderKey(playlist.id)) : playlist;
}

void PlaylistLists::reorder(const QString& playlistID, const QStringList& orderedTrackIDs)
{
    if (!order_) {
        return;
    }
    // Stored first, because the apply() calls below read the order back from the store.
    order_->setOrder(orderedTrackIDs, orderKey(playlistID));
    // Edited on a copy: with playlists_ changed in place, setPlaylists() would see no difference
    // and playlistsChanged would not go out.
    QList<Playlist> lists = playlists_;
    for (Playlist& playlist : lists) {
        if (playlist.id == playlistID) {
            playlist = order_->apply(playlist, orderKey(playlist.id));
        }
    }
    setPlaylists(std::move(lists));
    if (selected_ && selected_->id == playlistID) {
        setSelected(order_->apply(*selected_, orderKey(playlistID)));
    }
    const auto custom = custom_.find(playlistID);
    if (custom != custom_.end()) {
        *custom = order_->apply(*custom, orderKey(playlistID));
    }
}

void PlaylistLists::replaceLoaded(const Playlist& loaded)
{
    QList<Playlist> lists = playlists_;
    for (Playlist& p : lists) {
        if (p.id == loaded.id) {
            p = withLocalOrder(loaded);
        }
    }
    setPlaylists(lists);
    if (selected_ && selected_->id == loaded.id) {
        setSelected(loaded);
    }
}

} // namespace larkspin
