#pragma once

#include <QObject>

#include "core/Playlist.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

class PlaylistOrderStore;

// The YouTube lists the playlist page shows: the account's lists in display
// order with the user's track order laid over them, the lists opened from
// elsewhere ("custom", the Up Next overlay among them) and the open one.
// Main thread.
class PlaylistLists : public QObject {
    Q_OBJECT
public:
    // The user's track orders; none applied when absent.
    explicit PlaylistLists(PlaylistOrderStore* order, QObject* parent = nullptr);

    const QList<Playlist>& playlists() const { return playlists_; }
    const std::optional<Playlist>& selected() const { return selected_; }
    const QHash<QString, Playlist>& custom() const { return custom_; }

    void setPlaylists(QList<Playlist> playlists);
    void setSelected(std::optional<Playlist> playlist);
    // Opens a list, remembering it when it is none of the account's.
    void select(const Playlist& playlist);
    void registerCustomIfNeeded(const Playlist& playlist);
    void putCustom(const QString& id, const Playlist& playlist) { custom_.insert(id, playlist); }
    void removeCustom(const QString& id) { custom_.remove(id); }
    void clearCustom() { custom_.clear(); }

    // The account's list of that id, else the custom one.
    std::optional<Playlist> find(const QString& id) const;

    // Each list with the user's order of it laid over.
    QList<Playlist> withLocalOrder(const QList<Playlist>& playlists) const;
    Playlist withLocalOrder(const Playlist& playlist) const;
    // Records the order of the list and lays it over every copy of it.
    void reorder(const QString& playlistID, const QStringList& orderedTrackIDs);
    // The account's list and the open one of that id become `loaded`, the
    // account's with the user's order over it.
    void replaceLoaded(const Playlist& loaded);

signals:
    void playlistsChanged();
    void selectedPlaylistChanged();

private:
    PlaylistOrderStore* order_ = nullptr;
    QList<Playlist> playlists_;
    std::optional<Playlist> selected_;
    QHash<QString, Playlist> custom_;
};

} // namespace larkspin
