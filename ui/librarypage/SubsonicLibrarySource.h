#pragma once

#include "ui/librarypage/LibrarySource.h"

namespace larkspin {

class SubsonicStore;

// The Subsonic server's library: the store's playlists, favourites and
// runs; the server's own search is the page's network tier.
class SubsonicLibrarySource final : public LibrarySource {
public:
    SubsonicLibrarySource(SubsonicStore& store, Context context);

    QList<Playlist> playlists() const override;
    Playlist favourites() const override;
    std::optional<Playlist> selectedPlaylist() const override;
    void select(const Playlist& playlist) override;
    void clearSelection() override;
    void readActive(LibraryPagePolicy::NowPlayingReading& reading) const override;
    void playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) override;
    QCoro::Task<> playPlaylist(Playlist playlist, std::stop_token stop) override;
    void playQueue(const Playlist& list, int start) override;
    void exitPlaylist() override;
    QCoro::Task<> searchNetwork(QString query, SearchAnswer answer, std::stop_token stop) override;

private:
    SubsonicStore& store_;
};

} // namespace larkspin
