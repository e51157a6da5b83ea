#pragma once

#include "core/Playlist.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

class Clock;
class PlaylistOrderStore;
class SerialQueue;

// The Music app's playlists as the library page, Up Next and quick search
// see them: Favourites and Library first, then the user's playlists; the
// selection with its tracks once loaded; the user's own order per user
// playlist ("music:" + id in the shared order store). Every read of the
// app blocks, so it runs as a job on the library's queue and is applied on
// the main thread; published state is touched only there.
class MusicPlaylistStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isLibraryLoading READ isLibraryLoading NOTIFY loadingChanged)
public:
    static constexpr const char* favouritesID = "music-favorites";
    static constexpr const char* libraryID = "music-library";
    // The scratch playlist the play paths fill; never listed.
    static constexpr const char* transientQueueName = "Larkspin Queue";

    // The Music library's blocking reads, run on `queue`: both answer an
    // empty list when the app cannot be read.
    struct Library {
        SerialQueue& queue;
        std::function<QList<Playlist>()> fetchPlaylists;
        std::function<QList<Track>(const QString& playlistID)> fetchTracks;
    };
    struct Services {
        Library library;
        PlaylistOrderStore& orders;
        Clock& clock;
        // Asks the Music app to delete the surplus copies of the scratch playlist.
        std::function<void(const QString& queueName)> removeDuplicateQueues;
        // The Music log ("Larkspin-music.log").
        std::function<void(const QString& message)> musicLog;
        // The app log: (message, category).
        std::function<void(const QString& message, const QString& category)> log;
        // A loaded list of playlists, and a loaded playlist's tracks, for the
        // artwork fill-in; may be empty.
        std::function<void(const QList<Playlist>& playlists)> listLoaded;
        std::function<void(const QList<Track>& tracks, const QString& playlistID)> tracksLoaded;
    };

    explicit MusicPlaylistStore(Services services, QObject* parent = nullptr);
    ~MusicPlaylistStore() override;

    const QList<Playlist>& playlists() const { return playlists_; }
    const std::optional<Playlist>& selectedPlaylist() const { return selected_; }
    bool isLoading() const { return isLoading_; }
    bool isLibraryLoading() const { return isLibraryLoading_; }
    // Playlists the user selected that the list does not hold.
    const QHash<QString, Playlist>& customPlaylists() const { return custom_; }
    // A listed or custom playlist by id.
    std::optional<Playlist> playlist(const QString& id) const;

    void loadPlaylists();
    void select(const Playlist& playlist);
    void clearSelection();
    void applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs);
    // A list from outside the library (quick search's results) kept as a
    // playlist of its own, replacing an earlier one of that id.
    void setCustomPlaylist(const Playlist& playlist);

    // What the play paths and the artwork fill-in hand back: the entries of
    // that id replaced by this copy; the whole list; the selection.
    void replacePlaylist(const Playlist& playlist);
    void publishPlaylists(QList<Playlist> playlists);
    void publishSelection(Playlist playlist);

    // The saved order laid over a user playlist; built-ins as they are.
    Playlist withLocalOrder(const Playlist& playlist) const;
    static bool isBuiltIn(const QString& playlistID);
    // One timed read of a playlist's tracks, logged; blocks, so never on the
    // main thread. It holds copies of what it calls, so a job may run it
    // after the store is gone.
    std::function<QList<Track>(const QString& playlistID)> timedTrackReader() const;

signals:
    void playlistsChanged();
    void selectionChanged();
    void loadingChanged();

private:
    QCoro::Task<> fetchPlaylists();
    void applyPlaylists(QList<Playlist> fetched);
    QCoro::Task<> loadTracks(Playlist playlist);
    void applyTracks(Playlist playlist, QList<Track> tracks);
    QCoro::Task<> refreshFavouritesSnapshot();
    void applyFavourites(QList<Track> tracks);
    void setLoading(bool isLoading, bool isLibraryLoading);
    Playlist builtIn(const char* id, const QString& title) const;
    double nowSeconds() const;

    Services s_;
    QList<Playlist> playlists_;
    std::optional<Playlist> selected_;
    QHash<QString, Playlist> custom_;
    bool isLoading_ = false;
    bool isLibraryLoading_ = false;
    // Stopped first thing in the destructor: a read that ends later applies nothing.
    std::stop_source lifetime_;
};

} // namespace larkspin
