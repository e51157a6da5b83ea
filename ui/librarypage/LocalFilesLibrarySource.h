#pragma once

#include "ui/librarypage/LibrarySource.h"

namespace larkspin {

class LocalFilesStore;

// The local folders' library: the store's playlists and runs; the page's
// search is the store's own index of every file.
class LocalFilesLibrarySource final : public LibrarySource {
public:
    LocalFilesLibrarySource(LocalFilesStore& store, Context context);

    QList<Playlist> playlists() const override;
    std::optional<Playlist> selectedPlaylist() const override;
    void select(const Playlist& playlist) override;
    void clearSelection() override;
    void readActive(LibraryPagePolicy::NowPlayingReading& reading) const override;
    void playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) override;
    QCoro::Task<> playPlaylist(Playlist playlist, std::stop_token stop) override;
    void playQueue(const Playlist& list, int start) override;
    void exitPlaylist() override;
    TrackPicks searchLocally(const QString& query, const QList<Track>& recents) override;

private:
    LocalFilesStore& store_;
};

} // namespace larkspin
