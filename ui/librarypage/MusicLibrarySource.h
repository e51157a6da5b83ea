/*
 * Declares the library page's source for the Music app, an implementation of LibrarySource on top
 * of MusicLibraryAccess. It keeps no state of its own beyond that reference, so lists, selection
 * and active ids are read afresh from the access object on each call.
 */
#pragma once

#include "ui/librarypage/LibrarySource.h"

namespace larkspin {

class MusicLibraryAccess;

// The Music app's library: its playlists, its Favourites merged with the
// app's own Music favourites, its Library list, and Apple Music's library
// and catalogue in the page's search.
class MusicLibrarySource final : public LibrarySource {
public:
    MusicLibrarySource(MusicLibraryAccess& music, Context context);

    QList<Playlist> playlists() const override;
    Playlist listedFavourites() const override;
    QHash<QString, Playlist> listedPlaylists(const QStringList& ids) const override;
    std::optional<Playlist> selectedPlaylist() const override;
    void select(const Playlist& playlist) override;
    void clearSelection() override;
    bool isLoading(const Playlist& open) const override;
    void pageEntered() override;
    void readActive(LibraryPagePolicy::NowPlayingReading& reading) const override;
    void playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) override;
    QCoro::Task<> playPlaylist(Playlist playlist, std::stop_token stop) override;
    void playQueue(const Playlist& list, int start) override;
    // Takes the results by value, since the call may wait on the network after the caller has
    // returned. index is a position in results.items.
    QCoro::Task<> playSearchResult(Playlist results, int index, std::function<void(std::optional<QString>)> showLine,
                                   std::stop_token stop) override;
    bool reorder(const QString& playlistID, const QStringList& orderedTrackIDs) override;
    void exitPlaylist() override;
    std::optional<QString> searchLine() const override;
    QCoro::Task<> searchNetwork(QString query, SearchAnswer answer, std::stop_token stop) override;

private:
    // Not owned: it must outlive this object and any search or play coroutine still running.
    MusicLibraryAccess& music_;
};

} // namespace larkspin
