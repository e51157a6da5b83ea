/*
 * Declares the YouTube implementation of the library page's source interface, which forwards to a
 * playlist store and starts songs through the inherited context.
 */
#pragma once

#include "ui/librarypage/LibrarySource.h"

namespace larkspin {

// A forward declaration is enough here, as the header just holds a reference.
class YouTubeLibraryAccess;

// YouTube's library: the account's lists and runs through the playlist
// store; a song plays through the coordinator by its watch address.
class YouTubeLibrarySource final : public LibrarySource {
public:
    YouTubeLibrarySource(YouTubeLibraryAccess& lists, Context context);

    QList<Playlist> playlists() const override;
    std::optional<Playlist> selectedPlaylist() const override;
    void select(const Playlist& playlist) override;
    void clearSelection() override;
    void becameActive() override;
    void readActive(LibraryPagePolicy::NowPlayingReading& reading) const override;
    void playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) override;
    QCoro::Task<> playPlaylist(Playlist playlist, std::stop_token stop) override;
    void playQueue(const Playlist& list, int start) override;
    bool reorder(const QString& playlistID, const QStringList& orderedTrackIDs) override;
    void exitPlaylist() override;
    TrackPicks searchLocally(const QString& query, const QList<Track>& recents) override;

private:
    // The common last step of playTrack, playPlaylist and playQueue; a call without an index
    // leaves the position in the list unstated.
    void play(const Playlist& playlist, const Track& track, std::optional<int> index);

    // Not owned: the store must outlive this object.
    YouTubeLibraryAccess& lists_;
};

} // namespace larkspin
