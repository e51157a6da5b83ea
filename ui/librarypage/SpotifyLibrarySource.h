/*
 * Declares the library page's Spotify source, which keeps only the choice of open list and leaves
 * lists, tracks and playback to a SpotifyLibraryAccess it refers to. A list opened through
 * select() is what selectedPlaylist() reports until the selection is cleared or the page is left.
 */
#pragma once

#include "ui/librarypage/LibrarySource.h"

namespace larkspin {

class SpotifyLibraryAccess;

// Spotify's library: the app's Spotify favourites, Liked Songs and the Web
// API playlists, opened on the page (Spotify keeps no selection of its own),
// played through the program's own Spotify queue.
class SpotifyLibrarySource final : public LibrarySource {
public:
    // The access object is kept by reference, so it must outlive this source.
    SpotifyLibrarySource(SpotifyLibraryAccess& spotify, Context context);

    QList<Playlist> playlists() const override;
    QHash<QString, Playlist> listedPlaylists(const QStringList& ids) const override;
    std::optional<Playlist> selectedPlaylist() const override;
    void select(const Playlist& playlist) override;
    void clearSelection() override;
    bool isLoading(const Playlist& open) const override;
    bool loadsMore(const Playlist& open) const override;
    void pageLeft() override;
    bool isTransportUnavailable() const override;
    void playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) override;
    QCoro::Task<> playPlaylist(Playlist playlist, std::stop_token stop) override;
    void playQueue(const Playlist& list, int start) override;
    QCoro::Task<> playSearchResult(Playlist results, int index, std::function<void(std::optional<QString>)> showLine,
                                   std::stop_token stop) override;
    void exitPlaylist() override;
    TrackPicks searchLocally(const QString& query, const QList<Track>& recents) override;
    std::optional<QString> searchLine() const override;
    void searchCleared() override;
    QCoro::Task<> searchNetwork(QString query, SearchAnswer answer, std::stop_token stop) override;

private:
    // Favourites and liked name one list each; webPlaylist needs webPlaylistID_ beside it to say
    // which.
    enum class Selection { none, favourites, liked, webPlaylist };

    // Decides which search tier applies: searchLocally() and searchLine() both give nothing while
    // it is true.
    bool connected() const;

    SpotifyLibraryAccess& spotify_;
    Selection selection_ = Selection::none;
    // The bare Web API id, without the page's prefix. It has meaning only while selection_ is
    // webPlaylist and may hold an older id otherwise.
    QString webPlaylistID_;
};

} // namespace larkspin
