#pragma once

#include "core/PlaybackSource.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/TaskSlot.h"
#include "library/RecentTrack.h"

#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

class LibraryPageModel;
struct LibraryPageServices;

// The library page's selection and play actions: a row plays on its own
// source's library, which becomes the selected source first. One play waits
// at a time (a YouTube list resolving, a Subsonic list loading, an Apple
// Music row): the last pick wins.
class LibraryPlayActions {
public:
    explicit LibraryPlayActions(LibraryPageModel& page);

    // Opens or closes a list of the active source.
    void selectPlaylist(const Playlist& playlist);
    void clearSelection();
    // The source a row of `playlist` plays on.
    PlaybackSource rowOrigin(const Playlist& playlist, const std::optional<Track>& track) const;
    void pinActiveSource(PlaybackSource source);

    void playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex);
    void playPlaylist(const Playlist& playlist);
    void playSearchResult(int index, const QList<Track>& results);
    // Plays the open list's server matches as a Subsonic queue from `start`.
    void playServerMatches(const QList<Track>& matches, int start);
    void playSpotifyFavorite(const Track& track, const std::optional<Playlist>& playlist);
    void playRecent(const RecentTrack& recent);
    bool reorderPlaylistTrack(const QString& draggedID, const QString& beforeID, const Playlist& playlist);

private:
    const LibraryPageServices& s() const;

    LibraryPageModel& page_;
    TaskSlot playTask_;
};

} // namespace larkspin
